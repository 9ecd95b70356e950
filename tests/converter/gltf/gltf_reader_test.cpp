// glTF files built in code: how primitives become objects, how nodes, skins,
// morph targets and animations pose them, and how frames and animations are chosen.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "converter/gltf/gltf_animation.h"
#include "converter/gltf/gltf_file.h"
#include "converter/model/model_file.h"
#include "tests/converter/gltf/gltf_fixture.h"

using common::ConsoleBuffer;
using converter::Conversion;
using converter::SceneChoices;
using gltfbuild::GltfBuilder;
using gltfbuild::Json;
using namespace gltftest;

namespace {

// Corners at the origin, one unit along x and one unit along y. In the scene lengths are 100 times
// larger and z changes sign, so vertex 1 is expected at (100, 0, 0) when nothing moves it.
const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Adds a mesh without indices, so its vertices are used in the order given. The node argument
// carries further properties of the mesh's node, such as a translation.
std::size_t Triangle(GltfBuilder& gltf, Json node = Json::object()) {
  const std::size_t positions = gltf.Floats(kTriangle, "VEC3");
  return gltf.MeshNode({{"attributes", {{"POSITION", positions}}}}, std::move(node));
}

class GltfReaderTest : public ::testing::Test {
 protected:
  // Writes the builder's file and loads it; gives its frames.
  std::uint32_t LoadBuilt(const GltfBuilder& gltf, const char* name = "scene.gltf") {
    // The bytes are the JSON form whatever the name says. A second call in one test with the same
    // name replaces the file.
    path = WriteBytes(dir, name, gltf.Gltf());
    return Load(conversion, path);
  }

  ScratchDir dir;
  // Must stay declared before conversion: members are built in this order and destroyed in
  // reverse, so the console outlives the conversion that was given it.
  ConsoleBuffer console;
  Conversion conversion{console};
  std::string path;
};

// Copies the corner indices into plain arrays, so that a whole face list can be compared in one
// check.
std::vector<std::array<int, 3>> Corners(const converter::SceneObject& object) {
  std::vector<std::array<int, 3>> corners;
  for (std::uint32_t f = 0; f < object.faceCount; ++f) {
    corners.push_back(
        {object.faces[f].corners[0], object.faces[f].corners[1], object.faces[f].corners[2]});
  }
  return corners;
}

}  // namespace

TEST_F(GltfReaderTest, StripsAndFansAreTriangulatedAndPointsGiveNoObject) {
  GltfBuilder gltf;
  const std::size_t positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0}, "VEC3");
  // Modes 5 and 6 are a strip and a fan; 0 is points and 1 is lines. Neither of the last two has
  // faces, so four nodes give two objects.
  for (int mode : {5, 6, 0, 1}) {
    gltf.MeshNode({{"attributes", {{"POSITION", positions}}}, {"mode", mode}});
  }
  // A translation that stays at zero moves nothing, but its last key at 1 s gives the file frames.
  // Without it the load would report a scene without frames and LoadBuilt would fail. Other tests
  // here add such a channel for the same reason.
  gltf.Channel(0, "translation", {0, 1}, {0, 0, 0, 0, 0, 0}, "VEC3");
  LoadBuilt(gltf);
  ASSERT_EQ(conversion.store().objectCount, 2);
  // Strip (0 1 2) (2 1 3) (2 3 4), fan (0 1 2) (0 2 3) (0 3 4); each written reversed.
  using C = std::vector<std::array<int, 3>>;
  // The middle triangle of the strip is already swapped to (2 1 3) to keep the strip's winding,
  // and reversing that gives (3 1 2). The reversal makes up for the change of sign in z, which
  // would otherwise turn every face inside out.
  EXPECT_EQ(Corners(*conversion.store().objects[0]), (C{{2, 1, 0}, {3, 1, 2}, {4, 3, 2}}));
  EXPECT_EQ(Corners(*conversion.store().objects[1]), (C{{2, 1, 0}, {3, 2, 0}, {4, 3, 0}}));
}

TEST_F(GltfReaderTest, OnlyTheVerticesFacesUseAppearAndAreMeasured) {
  GltfBuilder gltf;
  // Vertex 1 lies far away and no face uses it.
  const std::size_t positions = gltf.Floats({0, 0, 0, 50, 50, 50, 1, 0, 0, 0, 1, 0}, "VEC3");
  // With the unused vertex dropped, 3 becomes 2, 0 stays 0 and 2 becomes 1. The face is then (2,
  // 0, 1), and reversed it is (1, 0, 2).
  const std::size_t indices = gltf.UnsignedShorts({3, 0, 2}, "SCALAR");
  gltf.MeshNode({{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
  gltf.Channel(0, "translation", {0, 1}, {0, 0, 0, 0, 0, 0}, "VEC3");
  LoadBuilt(gltf);
  const converter::SceneObject& object = *conversion.store().objects[0];
  ASSERT_EQ(object.vertexCount, 3);
  // Vertices 0, 2, 3 become 0, 1, 2; the face (3, 0, 2) is written (1, 0, 2).
  EXPECT_EQ(Corners(object), (std::vector<std::array<int, 3>>{{1, 0, 2}}));
  converter::ModelMeasure measure{};
  ASSERT_TRUE(conversion.MeasureFrames(1, measure).ok());
  // The used corners span one unit in x and y. If the far vertex were measured too, each side
  // would come out as 5000.
  EXPECT_FLOAT_EQ(measure.originalSize[0], 100.0f);
  EXPECT_FLOAT_EQ(measure.originalSize[1], 100.0f);
  EXPECT_FLOAT_EQ(measure.originalSize[2], 0.0f);
}

TEST_F(GltfReaderTest, NodesInFileOrderGiveObjectsAndTheirTransformsPlaceThem) {
  GltfBuilder gltf;
  const std::size_t positions = gltf.Floats(kTriangle, "VEC3");
  const std::size_t mesh = gltf.Add(
      "meshes", {{"primitives", Json::array({{{"attributes", {{"POSITION", positions}}}}})}});
  // Node 0 is outside the scene; node 2, a child of node 1, comes after it.
  gltf.Add("nodes", {{"mesh", mesh}});
  // Scaling x by -1 mirrors this node and everything below it.
  gltf.Add("nodes", {{"mesh", mesh}, {"children", {2}}, {"scale", {-1, 1, 1}}});
  // The matrix is stored by columns, so the translation (1, 2, 3) stands in its last four numbers.
  gltf.Add("nodes", {{"mesh", mesh}, {"matrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}}});
  // Only node 1 is a root, and node 2 is reached through it. Node 0 has a mesh but no path from
  // the scene, so two objects are expected from three nodes.
  gltf.json()["scenes"][0]["nodes"] = {1};
  gltf.Channel(1, "translation", {0, 1}, {0, 0, 0, 0, 0, 0}, "VEC3");
  LoadBuilt(gltf);
  ASSERT_EQ(conversion.store().objectCount, 2);
  const Frame frame = PoseAt(conversion, 0);
  ASSERT_EQ(frame.vertices.size(), 6u);
  // Negative scale mirrors x, the child's translation included.
  EXPECT_POINT_NEAR(frame.vertices[1], -100, 0, 0);
  // Vertices 3 to 5 belong to the child. Its first corner is at (1, 2, 3); the parent's scale
  // makes that (-1, 2, 3), and the scene has it at (-100, 200, -300).
  EXPECT_POINT_NEAR(frame.vertices[3], -100, 200, -300);
  EXPECT_POINT_NEAR(frame.vertices[4], -200, 200, -300);
}

TEST_F(GltfReaderTest, QuantizedPositionsAndNormalisedKeysAreScaled) {
  GltfBuilder gltf;
  // Integer positions are allowed only through this extension. Listing it as required also checks
  // that the reader accepts it.
  gltf.json()["extensionsRequired"] = {"KHR_mesh_quantization"};
  gltf.json()["extensionsUsed"] = {"KHR_mesh_quantization"};
  // As normalised 16-bit values, 32767 stands for 1 and -32767 for -1, so the corners are (0, 0,
  // 0), (0, 1, 0) and (-1, 0, 0).
  const std::size_t positions = gltf.Accessor(
      gltfbuild::I16Bytes({0, 0, 0, 0, 32767, 0, -32767, 0, 0}), 5122, 3, "VEC3", true);
  const std::size_t uv = gltf.UnsignedShorts({0, 0, 65535, 0, 0, 65535}, "VEC2", true);
  const std::size_t indices = gltf.Accessor(gltfbuild::U8Bytes({0, 1, 2}), 5121, 3, "SCALAR");
  gltf.MeshNode(
      {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uv}}}, {"indices", indices}});
  // A rotation of 180 degrees about Y at 1 s, as normalised bytes.
  const std::size_t times = gltf.Floats({0, 1}, "SCALAR");
  // In signed normalised bytes 127 stands for 1. The keys are (0, 0, 0, 1), no rotation, and (0,
  // 1, 0, 0), half a turn about Y.
  const std::size_t rotations =
      gltf.Accessor(gltfbuild::U8Bytes({0, 0, 0, 127, 0, 127, 0, 0}), 5120, 2, "VEC4", true);
  // Written out by hand so that the channel can use the byte accessor; Channel takes its outputs
  // as floats.
  gltf.Add("animations",
           {{"samplers", Json::array({{{"input", times}, {"output", rotations}}})},
            {"channels",
             Json::array({{{"sampler", 0}, {"target", {{"node", 0}, {"path", "rotation"}}}}})}});
  // The last key is at 1 s, and with no rate chosen a second has 30 frames.
  EXPECT_EQ(LoadBuilt(gltf), 30u);
  Frame frame = PoseAt(conversion, 0);
  EXPECT_POINT_NEAR(frame.vertices[1], 0, 100, 0);
  EXPECT_POINT_NEAR(frame.vertices[2], -100, 0, 0);
  const converter::SceneVertex& corner = conversion.store().objects[0]->vertices[1];
  EXPECT_FLOAT_EQ(corner.u, 1.0f);
  EXPECT_FLOAT_EQ(corner.v, 1.0f);  // t = 0 is the top
  frame = PoseAt(conversion, 30);
  // Vertex 2 is checked because the half turn takes it from -x to +x. Vertex 1 lies on the axis
  // and would look the same with or without the rotation.
  EXPECT_POINT_NEAR(frame.vertices[2], 100, 0, 0);
}

TEST_F(GltfReaderTest, TextureTransformAppliesBeforeVIsTurned) {
  GltfBuilder gltf;
  const std::size_t positions = gltf.Floats(kTriangle, "VEC3");
  const std::size_t uv = gltf.Floats({0, 0, 1, 0, 0, 1}, "VEC2");
  gltf.Add("materials",
           {{"pbrMetallicRoughness",
             {{"baseColorTexture",
               {{"index", 0},
                {"extensions",
                 {{"KHR_texture_transform", {{"offset", {0.5, 0.25}}, {"scale", {2, 2}}}}}}}}}}});
  gltf.MeshNode({{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uv}}}, {"material", 0}});
  gltf.Channel(0, "translation", {0, 1}, {0, 0, 0, 0, 0, 0}, "VEC3");
  LoadBuilt(gltf);
  const auto& vertices = conversion.store().objects[0]->vertices;
  EXPECT_FLOAT_EQ(vertices[1].u, 2.5f);   // 1 * 2 + 0.5
  EXPECT_FLOAT_EQ(vertices[1].v, 0.75f);  // 1 - (0 * 2 + 0.25)
  // The source t is 1, so V is 1 - (1 * 2 + 0.25). Turning V before the transform would give (1 -
  // 1) * 2 + 0.25 = 0.25 instead.
  EXPECT_FLOAT_EQ(vertices[2].v, -1.25f);
}

TEST_F(GltfReaderTest, SkinWeightsAreRenormalisedOverEverySet) {
  GltfBuilder gltf;
  const std::size_t positions = gltf.Floats(kTriangle, "VEC3");
  // Weights summing to 0.4 over two sets: 0.3 on joint 0, 0.1 on joint 1.
  const std::size_t joints0 = gltf.UnsignedShorts({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC4");
  // Divided by the total of both sets, 0.3 / 0.4 is 0.75 and 0.1 / 0.4 is 0.25. Normalising each
  // set by itself would give both joints the weight 1.
  const std::size_t weights0 = gltf.Floats({0.3f, 0, 0, 0, 0.3f, 0, 0, 0, 0.3f, 0, 0, 0}, "VEC4");
  const std::size_t joints1 = gltf.UnsignedShorts({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
  const std::size_t weights1 = gltf.Floats({0.1f, 0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0, 0, 0}, "VEC4");
  // The mesh node's own transform does not move a skinned mesh.
  gltf.MeshNode({{"attributes",
                  {{"POSITION", positions},
                   {"JOINTS_0", joints0},
                   {"WEIGHTS_0", weights0},
                   {"JOINTS_1", joints1},
                   {"WEIGHTS_1", weights1}}}},
                {{"skin", 0}, {"translation", {9, 9, 9}}});
  // Joint 1 lies outside the scene's tree and still has its pose.
  gltf.Add("nodes", Json::object());
  // This is node 2. The skin has no inverse bind matrices, which means identity, so the joint's
  // whole translation moves the vertices bound to it.
  gltf.Add("nodes", {{"translation", {0, 0, 1}}});
  // The JOINTS values index this list and not the nodes: joint 0 is node 1, and joint 1 is node 2.
  gltf.Add("skins", {{"joints", {1, 2}}});
  // Node 1 becomes a root of the scene, while node 2 is left out on purpose.
  gltf.json()["scenes"][0]["nodes"].push_back(1);
  gltf.Channel(2, "translation", {0, 1}, {0, 0, 1, 4, 0, 1}, "VEC3");
  LoadBuilt(gltf);
  Frame frame = PoseAt(conversion, 0);
  // Joint 0 stays at the origin and joint 1 is at z = 1 with a weight of 0.25, so z is 0.25 in the
  // file and -25 in the scene.
  EXPECT_POINT_NEAR(frame.vertices[0], 0, 0, -25);
  frame = PoseAt(conversion, 30);
  EXPECT_POINT_NEAR(frame.vertices[1], 200, 0, -25);  // 1 + 0.25 * 4
}

TEST_F(GltfReaderTest, MorphWeightsComeFromTheChannelTheNodeOrTheMesh) {
  GltfBuilder gltf;
  const std::size_t positions = gltf.Floats(kTriangle, "VEC3");
  // The first target lifts all three vertices by one unit along y.
  const std::size_t up = gltf.Floats({0, 1, 0, 0, 1, 0, 0, 1, 0}, "VEC3");
  // A sparse target: only vertex 2 moves, along x.
  const std::size_t sideways = gltf.Add(
      "accessors",
      {{"componentType", 5126},
       {"count", 3},
       {"type", "VEC3"},
       {"sparse",
        {{"count", 1},
         {"indices",
          {{"bufferView", gltf.View(gltfbuild::U16Bytes({2, 0}))}, {"componentType", 5123}}},
         {"values", {{"bufferView", gltf.View(gltfbuild::FloatBytes({1, 0, 0}))}}}}}});
  const Json primitive = {{"attributes", {{"POSITION", positions}}},
                          {"targets", {{{"POSITION", up}}, {{"POSITION", sideways}}}}};
  const std::size_t mesh =
      gltf.Add("meshes", {{"primitives", Json::array({primitive})}, {"weights", {0.5, 0}}});
  gltf.Add("nodes", {{"mesh", mesh}});
  // These weights would move vertex 2 by two units along x. They must not show, because the
  // channel below takes their place.
  gltf.Add("nodes", {{"mesh", mesh}, {"weights", {0, 2}}});
  gltf.json()["scenes"][0]["nodes"] = {0, 1};
  // Two targets need two weights per key, so the four scalars are (1, 0) at 1 s and (0, 1) at 2 s.
  gltf.Channel(0, "weights", {1, 2}, {1, 0, 0, 1}, "SCALAR");
  // The channel was made for node 0; it is moved to node 1 so that node 0 is left with the weights
  // of its mesh.
  gltf.json()["animations"][0]["channels"][0]["target"]["node"] = 1;
  LoadBuilt(gltf);
  // Node 0 has the mesh's weights; node 1's channel starts at 1 s with (1, 0).
  Frame frame = PoseAt(conversion, 0);
  // Vertex 2 starts at y = 1, and the mesh's weight of 0.5 on the first target lifts it to 1.5.
  EXPECT_POINT_NEAR(frame.vertices[2], 0, 150, 0);
  // Index 5 is vertex 2 of node 1. Time 0 lies before the first key, so that key's (1, 0) holds
  // and y is 1 + 1 = 2.
  EXPECT_POINT_NEAR(frame.vertices[5], 0, 200, 0);
  // Frame 45 is 1.5 s, halfway between the keys, so both weights are 0.5. That gives x = 0.5 and y
  // = 1.5.
  frame = PoseAt(conversion, 45);
  EXPECT_POINT_NEAR(frame.vertices[5], 50, 150, 0);
}

TEST(GltfSamplingTest, CubicSplineTangentsScaleWithTheKeySpanAndRotationsTakeTheShortArc) {
  converter::gltf::Channel cubic;
  cubic.path = converter::gltf::TargetPath::Scale;
  cubic.interpolation = converter::gltf::Interpolation::CubicSpline;
  cubic.width = 1;
  // The keys are 2 s apart. A span other than 1 is needed to show that the tangent is scaled by
  // it.
  cubic.times = {1, 3};
  cubic.values = {0, 0, 1, /**/ 0, 0, 0};  // (in, value, out) per key
  double value = -1;
  converter::gltf::SampleChannel(cubic, 2, &value);
  EXPECT_DOUBLE_EQ(value, 0.25);  // h10(0.5) = 0.125, times the span of 2
  // Before the first key the result must be the middle number of that key's triple, not its
  // tangents.
  converter::gltf::SampleChannel(cubic, 0, &value);
  EXPECT_DOUBLE_EQ(value, 0.0);

  converter::gltf::Channel rotation;
  rotation.path = converter::gltf::TargetPath::Rotation;
  rotation.width = 4;
  rotation.times = {0, 1};
  const double h = std::sqrt(0.5);
  // The second key is 90 degrees about Z, given negated.
  rotation.values = {0, 0, 0, 2, 0, 0, -h, -h};
  double q[4];
  converter::gltf::SampleChannel(rotation, 0.5, q);
  // Halfway to 90 degrees is 45 degrees, and a quaternion holds the sine and cosine of half that
  // angle, pi / 8.
  EXPECT_NEAR(q[2], std::sin(std::numbers::pi / 8), 1e-12);
  EXPECT_NEAR(q[3], std::cos(std::numbers::pi / 8), 1e-12);
  converter::gltf::SampleChannel(rotation, -1, q);
  EXPECT_DOUBLE_EQ(q[3], 1.0);  // the first key, normalised
  rotation.interpolation = converter::gltf::Interpolation::Step;
  // Just before the second key a step still holds the first one, and it too must come out
  // normalised.
  converter::gltf::SampleChannel(rotation, 0.99, q);
  EXPECT_DOUBLE_EQ(q[3], 1.0);
}

TEST_F(GltfReaderTest, FramesRunFromZeroToTheLastKeyRoundedHalvesUp) {
  struct Case {
    std::vector<float> times;
    std::uint32_t fps;
    std::uint32_t frames;
  };
  // The last key's time is multiplied by the rate: 0.5 * 3 = 1.5 rounds to 2, and 0.49 * 3 = 1.47
  // rounds to 1. In the last case the keys start at 0.5 s, yet the count runs from 0 and gives 2 *
  // 30 = 60, not 45.
  for (const Case& c : {Case{{0, 0.5f}, 3, 2}, Case{{0, 0.49f}, 3, 1}, Case{{0, 1}, 1000, 1000},
                        Case{{0.5f, 2.0f}, 30, 60}}) {
    GltfBuilder gltf;
    Triangle(gltf);
    gltf.Channel(0, "translation", c.times, {1, 0, 0, 0, 0, 0}, "VEC3");
    // The rate is used while loading, so it has to be set before LoadBuilt.
    conversion.SetSceneChoices(SceneChoices{std::nullopt, c.fps});
    EXPECT_EQ(LoadBuilt(gltf), c.frames) << c.fps;
  }
  // Before the first key (0.5 s) its value holds; at 1.5 s two thirds of the way are gone.
  EXPECT_POINT_NEAR(PoseAt(conversion, 0).vertices[1], 200, 0, 0);
  // The conversion still holds the last case. The translation falls from 1 to 0 between 0.5 s and
  // 2 s; at 1.5 s a third of it is left, which is 100 / 3 in the scene.
  EXPECT_POINT_NEAR(PoseAt(conversion, 45).vertices[1], 100 + 100.0 / 3, 0, 0);
}

TEST_F(GltfReaderTest, AFileWithoutFramesIsAStaticSceneAtItsRestPose) {
  GltfBuilder gltf;
  Triangle(gltf, {{"translation", {1, 0, 0}}});
  // At 30 frames per second 0.01 s is 0.3 of a frame, which rounds to no frames.
  gltf.Channel(0, "translation", {0, 0.01f}, {0, 0, 0, 5, 0, 0}, "VEC3");
  path = WriteBytes(dir, "short.gltf", gltf.Gltf());
  std::uint32_t frames = 7;
  const common::Status loaded = conversion.LoadScene(path, frames);
  EXPECT_FALSE(loaded.ok());
  // Unlike a malformed file, this one is read completely and may still be used without its
  // animation.
  EXPECT_TRUE(conversion.SceneWithoutFrames());
  EXPECT_NE(loaded.message().find("lasts less than half a frame"), std::string::npos);
  EXPECT_EQ(conversion.UseStaticScene(), 1u);
  // The node's own translation puts vertex 1 at x = 2. The first key has a translation of 0 and
  // would give 100, so 200 shows that the animation is ignored.
  EXPECT_POINT_NEAR(PoseAt(conversion, 0).vertices[1], 200, 0, 0);
}

TEST_F(GltfReaderTest, AnAnimationIsChosenByNameOrIndex) {
  GltfBuilder gltf;
  Triangle(gltf);
  gltf.Channel(0, "translation", {0, 1}, {0, 0, 0, 1, 0, 0}, "VEC3");
  // Each call to Channel makes an animation of its own. The two differ in length, 30 and 60
  // frames, so the frame count shows which one was loaded.
  gltf.Channel(0, "translation", {0, 2}, {0, 0, 0, 1, 0, 0}, "VEC3");
  gltf.json()["animations"][0]["name"] = "Walk";
  const std::string file = WriteBytes(dir, "two.glb", gltf.Glb());
  struct Case {
    std::optional<std::string> choice;
    std::uint32_t frames;
  };
  // No choice means the first animation, and a choice made of digits can name an index.
  for (const Case& c : {Case{std::nullopt, 30}, Case{"Walk", 30}, Case{"1", 60}}) {
    conversion.SetSceneChoices(SceneChoices{c.choice, std::nullopt});
    EXPECT_EQ(Load(conversion, file), c.frames);
  }
  // An animation without a name is listed by its index, as "animation 1".
  EXPECT_EQ(conversion.AnimationNames(), (std::vector<std::string>{"Walk", "animation 1"}));
  std::uint32_t frames = 0;
  conversion.SetSceneChoices(SceneChoices{"Run", std::nullopt});
  // Called directly because Load would record the expected refusal as a test failure.
  const common::Status refused = conversion.LoadScene(file, frames);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.message().find("has no animation Run (it has 0 \"Walk\", 1 \"animation 1\")"),
            std::string::npos)
      << refused.message();
}

TEST_F(GltfReaderTest, BinaryAndTextFilesOfOneSceneGiveTheSameVertices) {
  GltfBuilder gltf;
  Triangle(gltf, {{"rotation", {0, 0, std::sqrt(0.5), std::sqrt(0.5)}}});
  gltf.Channel(0, "translation", {0, 1}, {0, 0, 0, 0, 0, 1}, "VEC3");
  // The text file takes its buffer from a file whose name is percent-encoded.
  Json external = gltf.json();
  // Replaces the builder's buffer entry, so the text file now depends on a second file. The name
  // on disk has a real space, where the URI has %20.
  external["buffers"] =
      Json::array({{{"byteLength", gltf.buffer().size()}, {"uri", "my%20mesh.bin"}}});
  WriteBytes(dir, "my mesh.bin", gltf.buffer());
  const std::string text = WriteBytes(dir, "text.gltf", external.dump());
  // An unknown chunk after the BIN chunk is skipped.
  gltfbuild::Bytes binary = gltf.Glb();
  // A chunk is its data length, a type of four characters and the data: here 4, XTRA and four
  // bytes, 12 in all.
  const gltfbuild::Bytes extra = {4, 0, 0, 0, 'X', 'T', 'R', 'A', 1, 2, 3, 4};
  binary.insert(binary.end(), extra.begin(), extra.end());
  // The header's total length must include the added chunk. Only its two low bytes are rewritten,
  // which is enough while the file stays below 65536 bytes.
  binary[8] = static_cast<std::uint8_t>(binary.size());
  binary[9] = static_cast<std::uint8_t>(binary.size() >> 8);
  // Content, not the name, makes the file a glTF file.
  const std::string glb = WriteBytes(dir, "binary.3ds", binary);

  Load(conversion, text);
  const Frame fromText = PoseAt(conversion, 15);
  Load(conversion, glb);
  const Frame fromBinary = PoseAt(conversion, 15);
  ASSERT_EQ(fromText.vertices.size(), 3u);
  // Compared exactly and not within a tolerance, because both files carry the same numbers and go
  // through the same arithmetic.
  EXPECT_EQ(fromText.vertices, fromBinary.vertices);
  // The node turns +x into +y, and frame 15 is halfway along the move to z = 1, so z is 0.5 in the
  // file.
  EXPECT_POINT_NEAR(fromText.vertices[1], 0, 100, -50);
}

TEST(GltfFileTest, ContentPicksTheReaderAndUrisNameOnlyFilesBeside) {
  const std::string glb = "glTF";
  EXPECT_TRUE(converter::gltf::LooksLikeGltf(reinterpret_cast<const std::uint8_t*>(glb.data()), 4));
  // A byte order mark and white space may stand before the opening brace.
  const std::string json = "\xEF\xBB\xBF \n{}";
  EXPECT_TRUE(converter::gltf::LooksLikeGltf(reinterpret_cast<const std::uint8_t*>(json.data()),
                                             json.size()));
  // The literal ends at its zero, so the string has three characters; the fourth byte passed below
  // is the string's own terminator.
  const std::string three = "MM\x10\0";
  EXPECT_FALSE(
      converter::gltf::LooksLikeGltf(reinterpret_cast<const std::uint8_t*>(three.data()), 4));

  std::string name;
  // A subfolder is allowed, and percent escapes are decoded: %2B becomes a plus sign.
  EXPECT_TRUE(converter::gltf::RelativeFileOfUri("sub/a%2Bb.bin", name));
  EXPECT_EQ(name, "sub/a+b.bin");
  // The check has to look at the decoded name, since %2E%2E/x.bin is ../x.bin. An escape cut short
  // and an encoded zero byte are refused as well.
  for (const char* uri : {"../up.bin", "a/../../b.bin", "/etc/passwd", "\\\\server\\x", "C:x.bin",
                          "http://host/x.bin", "%2E%2E/x.bin", "bad%2", "nul%00.bin", ""}) {
    EXPECT_FALSE(converter::gltf::RelativeFileOfUri(uri, name)) << uri;
  }

  std::vector<std::uint8_t> bytes;
  // Four characters carry three bytes, and the two padding signs leave one byte in the second
  // group, so eight characters give four bytes.
  EXPECT_TRUE(converter::gltf::DecodeBase64("AAECAw==", bytes));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 1, 2, 3}));
  // Three characters are not a full group of four; in the next case the exclamation mark is not in
  // the alphabet.
  EXPECT_FALSE(converter::gltf::DecodeBase64("AAE", bytes));
  EXPECT_FALSE(converter::gltf::DecodeBase64("AA!=", bytes));
}

TEST(GltfFileTest, AGltfFileIsNamedWithoutItsExtension) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Both kinds of slash end the folder part, and the extension is matched whatever its case.
  for (const Case& c : {Case{"models\\Fox.gltf", "Fox"}, Case{"Fox.GLTF", "Fox"},
                        Case{"a/Box.glb", "Box"}, Case{"chair.3ds", "chair"}}) {
    std::string name;
    ASSERT_TRUE(converter::DestinationNameOf(c.path, name).ok()) << c.path;
    EXPECT_EQ(name, c.name);
  }
}

TEST_F(GltfReaderTest, ChoicesForGlTfAreRefusedForA3dsFile) {
  // The length 6 is passed because the literal contains zeros. The bytes are one 3DS main chunk
  // whose length covers only its own header.
  const std::string file = WriteBytes(dir, "x.3ds", std::string("MM\x06\0\0\0", 6));
  // The frame rate alone is set, which shows that either choice is enough for a refusal, not just
  // an animation name.
  conversion.SetSceneChoices(SceneChoices{std::nullopt, 24});
  std::uint32_t frames = 0;
  const common::Status refused = conversion.LoadScene(file, frames);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.message().find("not a glTF file"), std::string::npos);
}
