/*
 * Checks the conversion steps that run before any model is written: deriving names and folders,
 * choosing frame counts, validating sizes, loading a scene and measuring it. The tests of plain
 * helpers pass values in directly, while the others drive a Conversion, either by moving a built
 * store into it or by loading a .3ds file. LoadScene fills the conversion's store, and
 * MeasureFrames then builds frames from that store, so measuring relies on what the load left
 * behind. Node poses persist from one build to the next, which is why several tests care about
 * which build comes first.
 */
#include "converter/model/conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/game_paths.h"
#include "converter/model/model_file.h"
#include "tests/converter/model/model_bytes.h"
#include "tests/converter/model/scene_fixture.h"
#include "tools/chunkbuild/scene_chunks.h"

using namespace common;
using namespace converter;

namespace {

namespace cb = chunkbuild;
namespace id = chunkbuild::id;

// Two triangles, Child hanging from Parent, which stands later in the node table
// and at parentX.
cb::Chunk LaterParentScene(float parentX) {
  // The parent argument is an index into the node table, counted in the order the nodes are added
  // below; 0xFFFF stands for no parent. Both nodes get a position and a scale key, since a load
  // refuses an animated node that lacks scale keys.
  auto node = [](const char* name, std::uint16_t parent, cb::Vec3 at) {
    return cb::Node(id::kObjectNode, name, parent)
        .child(cb::Track(id::kPositionKeys, {cb::Key{0, {at.x, at.y, at.z}}}))
        .child(cb::Track(id::kScaleKeys, {cb::Key{0, {1, 1, 1}}}));
  };
  const std::vector<cb::Vec3> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Child is node 0 and names node 1, so it is posed before Parent in every build.
  return cb::Container(
      id::kMain,
      cb::Container(id::kObjectMesh, cb::MeshObject("Child", triangle, {{0, 1, 2}}),
                    cb::MeshObject("Parent", triangle, {{0, 1, 2}})),
      cb::Container(id::kKeyframer, cb::Frames(0, 10), node("Child", 1, {5, 0, 0}),
                    node("Parent", 0xFFFF, {parentX, 0, 0})));
}

// Measures a single frame whatever count the load reports, so the result comes from the first
// build, before a later table entry can lend a pose of its own.
ModelMeasure LoadAndMeasureFirstFrame(Conversion& conversion, const std::string& path) {
  std::uint32_t frames = 0;
  EXPECT_TRUE(conversion.LoadScene(path, frames).ok());
  ModelMeasure measure{};
  EXPECT_TRUE(conversion.MeasureFrames(1, measure).ok());
  return measure;
}

TEST(ConversionTest, DestinationNameDropsTheFolderAndTheLastFourCharacters) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The last four characters go whatever they are: "noext" has five and leaves "n".
  for (const Case& c :
       {Case{"C:\\Game\\(Developer Files)\\Models\\WallModels.mod\\chair.3ds", "chair"},
        Case{"demo/samples/walker.3ds", "walker"}, Case{"x.3DS", "x"},
        Case{"dir\\two.dots.3ds", "two.dots"}, Case{"noext", "n"}}) {
    std::string name;
    ASSERT_TRUE(DestinationNameOf(c.path, name).ok()) << c.path;
    EXPECT_EQ(name, c.name);
  }
  // Each of these has at most four characters after its folder, so no name is left. The output
  // must then keep what the caller had in it.
  for (const char* path : {".3ds", "C:\\dir\\a.3d", "dir/", ""}) {
    std::string name = "kept";
    const Status s = DestinationNameOf(path, name);
    EXPECT_FALSE(s.ok()) << path;
    EXPECT_EQ(name, "kept");
  }
}

TEST(ConversionTest, KindsGiveTheirFoldersAndFrameDefaults) {
  GamePaths paths;
  std::strcpy(paths.firstRoot, "C:\\Game");
  EXPECT_EQ(ModelFolderPath(paths, 2), "C:\\Game\\(Developer Files)\\Models\\WallModels.mod");
  EXPECT_EQ(ModelFolderPath(paths, 6), "C:\\Game\\(Developer Files)\\Models\\WindowModels.mod");
  EXPECT_EQ(ModelFolderPath(paths, 0), "");
  EXPECT_EQ(ModelFolderPath(paths, 7), "");

  // Both arrays are indexed by kind - 1, as kinds run from 1 to 6. Kinds 1, 2 and 5 use one frame
  // even when the file has 100.
  const std::uint32_t framesForKind[] = {1, 1, 100, 100, 1, 100};
  const bool cover[] = {true, false, true, true, true, true};
  for (std::uint32_t kind = 1; kind <= 6; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(DefaultFramesToUse(kind, 100), framesForKind[kind - 1]);
    EXPECT_EQ(FindModelKind(kind)->coverWithBoundingBox, cover[kind - 1]);
    EXPECT_EQ(FindModelKind(kind)->kind, kind);
  }
  EXPECT_EQ(FindModelKind(0), nullptr);
  EXPECT_EQ(FindModelKind(7), nullptr);
}

TEST(ConversionTest, NewSizeTakesCentimetresAndZeroOnlyWhereTheModelIsFlat) {
  ModelMeasure measure{};
  // Y is the flat axis, the only one where a new size of 0 is taken; a positive size is accepted
  // there too.
  const float original[3] = {30, 0, 15};
  for (int axis = 0; axis < 3; ++axis) measure.originalSize[axis] = original[axis];
  struct Case {
    float size[3];
    const char* refused;  // the axis named, or null when taken
  };
  // The upper limit lies above 99999 and at or below 100000. NAN is listed because it compares
  // false with every bound, so a plain range test could let it through.
  const Case cases[] = {
      {{60, 0, 30}, nullptr},   {{60, 7, 30}, nullptr},      {{99999, 0, 0.5f}, nullptr},
      {{0, 0, 30}, "size X"},   {{60, 0, -1}, "size Z"},     {{100000, 0, 30}, "size X"},
      {{60, 0, NAN}, "size Z"}, {{60, -0.5f, 30}, "size Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.size));
    ModelMeasure sized = measure;
    // A marker for the refusals: {60, 0, -1} has a good X but a bad Z, and the 1 must survive, so
    // no axis may be stored before all three are checked.
    sized.newSize[0] = 1;
    const Status s = ApplyNewSize(c.size, sized);
    if (c.refused == nullptr) {
      ASSERT_TRUE(s.ok()) << s.message();
      EXPECT_EQ(sized.newSize[1], c.size[1]);
    } else {
      ASSERT_FALSE(s.ok());
      EXPECT_NE(s.message().find(c.refused), std::string::npos) << s.message();
      EXPECT_EQ(sized.newSize[0], 1.0f);  // unchanged
    }
  }
}

TEST(ConversionTest, MeasureFramesTakesFramesWithinBoundsAndKeepsTheFilesLastFrame) {
  SceneFixture scene;
  scene.AddObjectNode(scene.AddBox("Box", {0, 0, 0}, {30, 10, 15}));
  scene.Frames(40).Finish();
  ConsoleBuffer console;
  Conversion conversion(console);
  // The store is moved, so the fixture's scene must not be used from here on; the reference below
  // is to the conversion's own store.
  conversion.store() = std::move(scene.store);
  const SceneStore& store = conversion.store();
  ModelMeasure measure{};
  EXPECT_FALSE(conversion.MeasureFrames(0, measure).ok());
  EXPECT_FALSE(conversion.MeasureFrames(kMaxModelFrames + 1, measure).ok());
  EXPECT_EQ(store.lastFrame, 40u);
  ASSERT_TRUE(conversion.MeasureFrames(3, measure).ok());
  EXPECT_EQ(store.lastFrame, 40u);  // the frames to use belong to the dialog
  // The box is 30 wide in the file, and its proposed size comes out as 120.
  EXPECT_EQ(measure.newSize[0], 120.0f);
}

TEST(ConversionTest, LoadStartsFromFreshNodePoses) {
  // The child's parent stands later in the table, so the first build chains it to
  // the pose the parent holds at load: the identity, never the previous file's.
  TempDir dir;
  ASSERT_TRUE(LaterParentScene(100).writeTo(dir / "a.3ds").ok());
  ASSERT_TRUE(LaterParentScene(7).writeTo(dir / "b.3ds").ok());

  ConsoleBuffer console;
  Conversion first(console);
  const ModelMeasure alone = LoadAndMeasureFirstFrame(first, dir / "b.3ds");
  // Child spans 5 to 6 and Parent 7 to 8. Had the pose from a.3ds survived, Child would stand at
  // 105 and the bounds would run from 7 to 106.
  EXPECT_EQ(alone.boundsMin[0], 5.0f);  // the child where its own key puts it
  EXPECT_EQ(alone.boundsMax[0], 8.0f);  // the parent's triangle ends at 7 + 1

  Conversion conversion(console);
  LoadAndMeasureFirstFrame(conversion, dir / "a.3ds");
  const ModelMeasure afterOther = LoadAndMeasureFirstFrame(conversion, dir / "b.3ds");
  // Compared byte for byte, without a tolerance, so even a slight trace of the earlier file shows.
  EXPECT_EQ(std::memcmp(&afterOther, &alone, sizeof alone), 0);
}

// A node without scale keys can pose nothing: an animated scene with one is
// refused at the load, naming it; a scene without frames is built static and
// poses no node, so it can still be converted.
TEST(ConversionTest, LoadRefusesAnAnimatedNodeThatCannotBePosed) {
  const std::vector<cb::Vec3> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Neither variant has scale keys; they differ only in the frame range.
  const auto scene = [&](bool frames) {
    cb::Chunk keyframer(id::kKeyframer);
    if (frames) keyframer.child(cb::Frames(0, 10));
    keyframer.child(cb::Node(id::kObjectNode, "Tri")
                        .child(cb::Track(id::kPositionKeys, {cb::Key{0, {0, 0, 0}}})));
    return cb::Container(
        id::kMain, cb::Container(id::kObjectMesh, cb::MeshObject("Tri", triangle, {{0, 1, 2}})),
        keyframer);
  };
  TempDir dir;
  ASSERT_TRUE(scene(true).writeTo(dir / "animated.3ds").ok());
  ASSERT_TRUE(scene(false).writeTo(dir / "still.3ds").ok());
  ConsoleBuffer console;
  Conversion conversion(console);
  std::uint32_t frames = 0;

  const Status animated = conversion.LoadScene(dir / "animated.3ds", frames);
  ASSERT_FALSE(animated.ok());
  EXPECT_EQ(animated.message(), "object node 0 (Tri) has no scale keys: its pose cannot be built");
  // Tells the two refusals apart: only a scene without frames may go on to the static route.
  EXPECT_FALSE(conversion.SceneWithoutFrames());

  // The load still reports failure here, but the scene stays available: UseStaticScene turns it
  // into a one-frame model that can be measured.
  EXPECT_FALSE(conversion.LoadScene(dir / "still.3ds", frames).ok());
  ASSERT_TRUE(conversion.SceneWithoutFrames());
  EXPECT_EQ(conversion.UseStaticScene(), 1u);
  ModelMeasure measure{};
  ASSERT_TRUE(conversion.MeasureFrames(1, measure).ok());
  EXPECT_TRUE(MeasureHasExtent(measure));
}

// Distance from a point to an origin.
double Distance(const double* p, const double* origin) {
  return std::hypot(p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]);
}

TEST(ConversionTest, ObjectUnderACameraStaysOnItsOwnTrack) {
  // A real file: Box02 hangs from a camera and moves along 119 position keys; Box01
  // stands alone. Both have unit scale, so at a key's frame every vertex lies as far
  // from the key's position as it lies from its own origin.
  const char* samples = std::getenv("KS_SAMPLES_DIR");
  // A path must not be built from a null pointer, so an unset variable becomes an empty folder and
  // the sample is looked up in the working directory.
  const std::filesystem::path sample = std::filesystem::path(samples != nullptr ? samples : "") /
                                       "CameraRollAnimWithChildObject.3ds";
  ASSERT_TRUE(std::filesystem::exists(sample)) << "no sample " << sample;
  ConsoleBuffer console;
  Conversion conversion(console);
  const SceneStore& store = conversion.store();
  std::uint32_t frames = 0;
  ASSERT_TRUE(conversion.LoadScene(sample.string(), frames).ok());
  ModelMeasure measure{};
  ASSERT_TRUE(conversion.MeasureFrames(frames, measure).ok());
  EXPECT_TRUE(MeasureHasExtent(measure));

  int checkedNodes = 0;
  for (int n = 0; n < store.trackNodeCount; ++n) {
    const TrackNode& node = store.trackNodes[static_cast<std::size_t>(n)];
    if (node.kind != kNodeObject || node.object < 0) continue;
    // Position tracks run parallel to the node table, so the node's index selects its track.
    const KeyTrack& positions = store.positionTracks[static_cast<std::size_t>(n)];
    const SceneObject& object = *store.objects[static_cast<std::size_t>(node.object)];
    // First, middle and last key: 0, 59 and 118 for a track of 119.
    for (int k : {0, positions.keyCount / 2, positions.keyCount - 1}) {
      const TrackKey& key = positions.firstKey[k];
      SCOPED_TRACE(std::string(object.name) + " at frame " + std::to_string(key.frame));
      // Counting needs no output buffers but still poses the vertices, so world positions match
      // this key's frame rather than the last one measured.
      ASSERT_TRUE(BuildFrame(conversion.Builder(), static_cast<float>(key.frame), BuildMode::Count,
                             nullptr, nullptr, nullptr));
      ASSERT_TRUE(IsOutputObject(conversion.Builder(), object));
      for (int v = 0; v < object.vertexCount; ++v) {
        const SceneVertex& vertex = object.vertices[static_cast<std::size_t>(v)];
        const double origin[3] = {0, 0, 0};
        // Rotation keeps lengths, so the comparison holds however the object is turned; a camera's
        // movement added on top would change the distance.
        EXPECT_NEAR(Distance(vertex.world, key.position), Distance(vertex.local, origin), 1e-3);
      }
    }
    ++checkedNodes;
  }
  // Keeps the test from passing with no node checked.
  EXPECT_EQ(checkedNodes, 2);
}

}  // namespace
