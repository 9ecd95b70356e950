// Runs the karvex-convert program on .3ds files in a temporary data tree and reads
// back the model files it writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/host_file.h"
#include "tests/common/program_run.h"
#include "tests/converter/dialog/sample_chunks.h"
#include "tests/converter/model/model_bytes.h"
#include "tools/chunkbuild/scene_chunks.h"
#include "tools/gltfbuild/gltf_builder.h"
#include "tools/scenegen/walker_scene.h"

using namespace common;

namespace {

namespace cb = chunkbuild;
namespace id = chunkbuild::id;

// Builds small scenes or copies samples into a temporary tree, runs the converter as a separate
// program through Convert, and checks its exit code, its output and the model files it leaves.
// SetUp has to make the model folders and config.cfg before a run, because the program learns its
// root folder from that file. After converting a single file, tests find the model through
// LastLine, since its path ends the standard output, and decode the bytes with ParseModel. A model
// kind from 1 to 6 selects the entry one lower in this table.
const char* const kKindFolders[] = {"ObjectonMapModels.mod", "WallModels.mod", "EnemyModels.mod",
                                    "DoorModels.mod",        "HoleModels.mod", "WindowModels.mod"};

// The lines of text, without their line ends (CR LF on Windows).
std::vector<std::string> Lines(const std::string& text) {
  // Each pass cuts one line and moves start behind its line end. A final line end adds no empty
  // entry, but a blank line in between stays: "a\r\n\nb\n" gives "a", "" and "b". Text without a
  // final line end still gives its last line, as end is then the size of the text.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Trailing line ends have to go first, or the search from the back would stop at the last of them
// and give an empty string: "a\nb\n" gives "b". Text of a single line has no line end left and is
// returned whole.
std::string LastLine(const ProgramRun& run) {
  std::string text = run.out;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

// A box of the file's axes (Z up) with 8 vertices and 12 faces, the first face
// listing vertices 0, 1, 2.
cb::Chunk Box(const std::string& name, cb::Vec3 lo, cb::Vec3 hi) {
  std::vector<cb::Vec3> v;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose hi over lo for x, y and z. Vertex 5 is (hi.x, lo.y, hi.z), and
    // vertex 7 is the corner hi itself, which the tests read to check position and scale.
    v.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  }
  return cb::MeshObject(name, v,
                        {{0, 1, 2},
                         {1, 3, 2},
                         {4, 6, 5},
                         {5, 6, 7},
                         {0, 4, 1},
                         {1, 4, 5},
                         {2, 3, 6},
                         {3, 7, 6},
                         {0, 2, 4},
                         {2, 6, 4},
                         {1, 5, 3},
                         {3, 5, 7}});
}

// Four vertices, at the given place and one unit from it along each axis, joined by four faces.
cb::Chunk Tetra(const std::string& name, cb::Vec3 at) {
  return cb::MeshObject(
      name, {at, {at.x + 1, at.y, at.z}, {at.x, at.y + 1, at.z}, {at.x, at.y, at.z + 1}},
      {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
}

// An object node standing still at a place.
cb::Chunk StillNode(const std::string& name, cb::Vec3 at, bool withScale = true) {
  // One key at frame 0 in each track holds the node at its place for the whole range. Without
  // withScale the node has no scale track, which the converter refuses.
  cb::Chunk node = cb::Node(id::kObjectNode, name);
  node.child(cb::Track(id::kPositionKeys, {cb::Key{0, {at.x, at.y, at.z}}}))
      .child(cb::Track(id::kRotationKeys, {cb::Key{0, {0, 0, 0, 1}}}));
  if (withScale) node.child(cb::Track(id::kScaleKeys, {cb::Key{0, {1, 1, 1}}}));
  return node;
}

// A box of 30 x 15 x 10 in the file (30 x 10 x 15 once Y and Z are exchanged) and a
// small mesh inside it, over frames 0 to 10.
cb::Chunk TwoObjects(bool withScale = true) {
  // withScale reaches the Box node only, so the error it causes names object node 0. Box comes
  // first with 8 vertices and 12 faces; Tetra's vertices therefore start at 8 and its faces at 12
  // in a model's frame block.
  return cb::Container(
      id::kMain,
      cb::Container(id::kObjectMesh, Box("Box", {0, 0, 0}, {30, 15, 10}),
                    Tetra("Tetra", {1, 1, 1})),
      cb::Container(id::kKeyframer, cb::Frames(0, 10), StillNode("Box", {0, 0, 0}, withScale),
                    StillNode("Tetra", {0, 0, 0})));
}

// The real .3ds samples: KS_SAMPLES_DIR, else where the build points it, beside
// the source tree.
std::string SamplesDir() {
  // A variable that is set wins even if the folder it names does not exist. With neither variable
  // set the result is empty, and the tests that use it fail on their checks that the samples
  // exist; they do not skip.
  if (const char* samples = std::getenv("KS_SAMPLES_DIR")) return samples;
  const char* source = std::getenv("KS_SOURCE_DIR");
  return source != nullptr ? std::string(source) + "/tests/data/3ds" : std::string();
}

// GoogleTest makes a new fixture object for each test, so every test starts with its own tree and
// with empty model folders.
class KarvexConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = BuiltProgram("karvex-convert");
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so a program that was
    // not built gives this one message.
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    root = tree / "root";
    // The converter does not create these folders: a missing one is an error, which the failure
    // test brings about by removing DoorModels.mod.
    for (const char* folder : kKindFolders) {
      std::filesystem::create_directories(root + "/(Developer Files)/Models/" + folder);
    }
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a program reads it. The root stands on two lines here; a file with one line is enough
    // to save a model, as ConfigurationFileOfAnyName shows.
    std::ofstream(tree / "config.cfg") << root << "\n" << root << "\n";
  }

  // The model file's path as the program prints it.
  std::string ModelPath(int kind, const std::string& name) const {
    // Kinds count from 1 and the table from 0: kind 2 gives WallModels.mod. A kind outside 1 to 6
    // would index outside the table, so refused kinds must not be passed here.
    return HostPath(root + "/(Developer Files)/Models/" + kKindFolders[kind - 1] + "/" + name +
                    ".mod");
  }

  std::string Write(const cb::Chunk& scene, const std::string& name) {
    const std::string path = tree / name;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so need
    // a void function. The path is returned even when writing failed.
    EXPECT_TRUE(scene.writeTo(path).ok());
    return path;
  }

  // Runs the program with the data tree's configuration, or with the file config.
  ProgramRun Convert(const std::vector<std::string>& arguments,
                     std::string config = std::string()) {
    // An empty config stands for the tree's own file, so an empty configuration name cannot be
    // tested through this method.
    if (config.empty()) config = tree / "config.cfg";
    std::vector<std::string> all{"--config", config};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram(program, all);
  }

  TempDir tree;
  std::filesystem::path program;
  // The folder that stands for the installed data; config.cfg names it and ModelPath builds on it.
  std::string root;
};

TEST_F(KarvexConvertTest, TwoObjectsAsAWallModel) {
  const std::string source = Write(TwoObjects(), "pair.3ds");
  const ProgramRun run = Convert({"2", source});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Reading Object Block(1) Tetra"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Original size: 30.000000 x 10.000000 x 15.000000"), std::string::npos);
  // The longest side, 30, becomes 120, and the other sides take the same factor of 4: 10 becomes
  // 40 and 15 becomes 60.
  EXPECT_NE(run.out.find("New size: 120.000000 x 40.000000 x 60.000000"), std::string::npos);
  // A wall model takes a single frame unless told otherwise, though the scene has ten.
  EXPECT_NE(run.out.find("Frames used: 1 of 10"), std::string::npos);
  EXPECT_EQ(LastLine(run), ModelPath(2, "pair"));

  const Bytes bytes = ReadBytes(ModelPath(2, "pair"));
  ASSERT_EQ(bytes.size(), 1776u);
  const ParsedModel model = ParseModel(bytes);
  ASSERT_TRUE(model.complete);
  EXPECT_STREQ(model.header.name, "pair");
  EXPECT_TRUE(ZeroBytes(bytes, 4, 64));
  EXPECT_TRUE(HeaderReservedBytesZero(bytes));
  EXPECT_EQ(model.header.modelKind, 2u);
  EXPECT_EQ(model.header.coverWithBoundingBox, 0u);  // unchecked for wall models
  EXPECT_EQ(model.header.frameCount, 1u);
  EXPECT_EQ(model.header.objectCount, 2u);
  // A cell covers 10 units of the new size: 120, 40 and 60 give 12, 4 and 6 cells.
  EXPECT_EQ(model.header.cellsX, 12);
  EXPECT_EQ(model.header.cellsY, 4);
  EXPECT_EQ(model.header.cellsZ, 6);
  // The model is centred on the origin, so its bounds are plus and minus half of 120, 40 and 60.
  const float half[3] = {60, 20, 30};
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(model.header.boundsMin[axis], -half[axis]);
    EXPECT_EQ(model.header.boundsMax[axis], half[axis]);
  }

  const FrameBlock& block = model.blocks[0];
  // The file's first face (0, 1, 2) of each object, reversed and moved by the
  // object's vertex base.
  const ModelFace& first = block.faces[0];
  EXPECT_EQ(first.corners[0], 2);
  EXPECT_EQ(first.corners[1], 1);
  EXPECT_EQ(first.corners[2], 0);
  // A triangle has no fourth corner, and 0xFFFF fills that place.
  EXPECT_EQ(first.corners[3], 0xFFFF);
  // Face 12 is Tetra's first, after the 12 of Box. Its corners 0, 1, 2 are reversed to 2, 1, 0 and
  // raised by Box's 8 vertices to 10, 9, 8.
  const ModelFace& second = block.faces[12];
  EXPECT_EQ(second.corners[0], 10);
  EXPECT_EQ(second.corners[1], 9);
  EXPECT_EQ(second.corners[2], 8);
  // Tetra's four faces may refer only to its own vertices, 8 to 11; a lower corner would mean that
  // the vertex base was not added.
  for (std::size_t f = 12; f < 16; ++f) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(block.faces[f].corners[k], 8);
      EXPECT_LE(block.faces[f].corners[k], 11);
    }
  }
  // The box's far corner (30, 15, 10) of the file is (30, 10, 15) in the model's
  // axes, then centred and scaled by 4.
  const ModelVertex& far = block.vertices[7];
  // The centre is (15, 5, 7.5), so the corner gives (30 - 15) * 4 = 60, (10 - 5) * 4 = 20 and (15
  // - 7.5) * 4 = 30.
  EXPECT_EQ(far.position[0], 60.0f);
  EXPECT_EQ(far.position[1], 20.0f);
  EXPECT_EQ(far.position[2], 30.0f);
  // The tetra's second vertex (2, 1, 1).
  EXPECT_EQ(block.vertices[9].position[0], -52.0f);
  // Index 9 is Box's 8 vertices plus 1. About the same centre, y is (1 - 5) * 4 = -16, z is (1 -
  // 7.5) * 4 = -26, and x above is (2 - 15) * 4 = -52.
  EXPECT_EQ(block.vertices[9].position[1], -16.0f);
  EXPECT_EQ(block.vertices[9].position[2], -26.0f);
}

TEST_F(KarvexConvertTest, HtmlWritesThePageOfTheSavedModel) {
  const std::string source = Write(TwoObjects(), "pair.3ds");
  const std::string page = tree / "pair.html";
  const ProgramRun run = Convert({"--html", page, "2", source});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LastLine(run), ModelPath(2, "pair"));
  // The page is reported on the line right before the model's path, so the path still ends the
  // output.
  EXPECT_NE(run.out.find("wrote the 3D page of the model to " + HostPath(page) + "\n" +
                         ModelPath(2, "pair") + "\n"),
            std::string::npos)
      << run.out;
  std::ifstream file(page, std::ios::binary);
  // The extra parentheses around the first iterator keep C++ from reading this line as the
  // declaration of a function.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<title>pair.mod</title>"), std::string::npos);

  // A page that cannot be written fails the command; the model stays saved.
  std::filesystem::remove(ModelPath(2, "pair"));
  // The earlier model was removed just above, so finding it again afterwards proves that this run
  // saved it before the page failed.
  const ProgramRun unwritable = Convert({"--html", tree / "none/pair.html", "2", source});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(unwritable.err.find("karvex-convert: cannot "), 0u) << unwritable.err;
  // The only line end is the last character, which means exactly one line of error text.
  EXPECT_EQ(unwritable.err.find('\n'), unwritable.err.size() - 1);
  EXPECT_TRUE(std::filesystem::exists(ModelPath(2, "pair")));
  // Here --html has no page name after it. Exit code 2 marks a command line that is refused,
  // against 1 for work that failed.
  EXPECT_EQ(Convert({"2", source, "--html"}).exitCode, 2);
}

// Several files: one line each (the model file, or why not), a summary, and a
// failure's exit code when any failed; --quiet leaves out the reader's lines.
TEST_F(KarvexConvertTest, SeveralFilesGiveALineEachAndASummary) {
  const std::string pair = Write(TwoObjects(), "pair.3ds");
  const std::string broken = tree / "broken.3ds";
  // This file stands between two good ones, so a model for the last one shows that a failure does
  // not end the run.
  std::ofstream(broken) << "not a scene";
  const std::string again = Write(TwoObjects(), "again.3ds");
  const ProgramRun run = Convert({"2", pair, broken, again});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("Reading Object Block(1) Tetra"), std::string::npos) << run.out;
  // The sizes are printed for a single file only.
  EXPECT_EQ(run.out.find("Original size"), std::string::npos) << run.out;
  const std::vector<std::string> lines = Lines(run.out);
  std::vector<std::string> results;
  for (const std::string& line : lines) {
    // Without --quiet the output also holds the reader's lines, so only model paths and the
    // summary are picked out, in the order they were printed.
    if (line.find(".mod") != std::string::npos || line.rfind("Converted", 0) == 0) {
      results.push_back(line);
    }
  }
  EXPECT_EQ(results, (std::vector<std::string>{ModelPath(2, "pair"), ModelPath(2, "again"),
                                               "Converted 2 of 3 files"}));
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_EQ(run.err.rfind("karvex-convert: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(broken), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(ModelPath(2, "broken")));

  const ProgramRun quiet = Convert({"--quiet", "2", pair, again});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(Lines(quiet.out), (std::vector<std::string>{ModelPath(2, "pair"), ModelPath(2, "again"),
                                                        "Converted 2 of 2 files"}));
  // With one file, --quiet keeps the sizes and the path.
  const ProgramRun one = Convert({"--quiet", "2", pair});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.out.find("Reading"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("Original size: 30.000000 x 10.000000 x 15.000000"), std::string::npos);
  EXPECT_EQ(LastLine(one), ModelPath(2, "pair"));
  // One name or one page cannot serve several files.
  EXPECT_EQ(Convert({"--name", "x", "2", pair, again}).exitCode, 2);
#if defined(_WIN32)
  // Windows' shell leaves a pattern to the program.
  const ProgramRun pattern = Convert({"--quiet", "2", tree / "*.3ds"});
  // The pattern matches the three sources written above, pair, broken and again, so two are
  // converted and one fails.
  EXPECT_EQ(pattern.exitCode, 1);  // broken.3ds
  EXPECT_NE(pattern.out.find("Converted 2 of 3 files"), std::string::npos) << pattern.out;
#endif
}

TEST_F(KarvexConvertTest, ConfigurationFileOfAnyName) {
  const std::string config = tree / "roots.txt";
  // One line with the root is enough here, and the file need not be called config.cfg.
  std::ofstream(config) << root << "\n";
  const ProgramRun run = Convert({"5", Write(TwoObjects(), "pair.3ds")}, config);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LastLine(run), ModelPath(5, "pair"));
  EXPECT_EQ(ParseModel(ReadBytes(ModelPath(5, "pair"))).header.modelKind, 5u);
}

TEST_F(KarvexConvertTest, WalkerAsAnEnemyUsesEveryFrame) {
  const std::string source = Write(scenegen::WalkerScene(), "walker.3ds");
  const ProgramRun run = Convert({"3", source});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // An enemy model takes every frame by default, where the wall model above took one.
  EXPECT_NE(run.out.find("Frames used: 30 of 30"), std::string::npos);
  const Bytes bytes = ReadBytes(LastLine(run));
  const ParsedModel model = ParseModel(bytes);
  ASSERT_TRUE(model.complete);
  EXPECT_EQ(model.header.objectCount, 5u);
  EXPECT_EQ(model.header.coverWithBoundingBox, 1u);
  ASSERT_EQ(model.blocks.size(), 30u);
  // Starting far outside any expected position makes the first vertex replace both limits.
  float lowest[3] = {1e9f, 1e9f, 1e9f};
  float highest[3] = {-1e9f, -1e9f, -1e9f};
  for (std::size_t k = 0; k < model.blocks.size(); ++k) {
    SCOPED_TRACE(k);
    const FrameBlock& block = model.blocks[k];
    // The hat is left out of frames 10 to 19. Those blocks lack 12 faces and 8 vertices, as much
    // as one box, while the header goes on counting five objects.
    const bool hatShown = k < 10 || k >= 20;
    EXPECT_EQ(block.faces.size(), hatShown ? 60u : 48u);
    EXPECT_EQ(block.vertices.size(), hatShown ? 40u : 32u);
    std::size_t wrongFaces = 0;
    for (const ModelFace& face : block.faces) {
      // Bad faces are counted and checked once per frame, so a broken frame gives one failure and
      // not one for each face. A face has to carry the number of its own block.
      wrongFaces += face.frame != static_cast<std::int16_t>(k) || face.flags != 48 ||
                    face.corners[0] >= block.vertices.size();
    }
    EXPECT_EQ(wrongFaces, 0u);
    for (const ModelVertex& v : block.vertices) {
      for (int axis = 0; axis < 3; ++axis) {
        lowest[axis] = std::min(lowest[axis], v.position[axis]);
        highest[axis] = std::max(highest[axis], v.position[axis]);
      }
    }
  }
  // The bounds measured over every frame are the halves of the size.
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(model.header.boundsMin[axis], -model.header.size[axis] / 2, 1e-3);
    EXPECT_NEAR(model.header.boundsMax[axis], model.header.size[axis] / 2, 1e-3);
    // The header's bounds are compared with the limits found in the vertices of all 30 blocks, so
    // bounds taken from a single frame would not pass if the walker reaches further in another.
    EXPECT_NEAR(lowest[axis], model.header.boundsMin[axis], 1e-3);
    EXPECT_NEAR(highest[axis], model.header.boundsMax[axis], 1e-3);
  }

  // Converting again gives the same file; one frame and no bounding box on request.
  ASSERT_EQ(Convert({"3", source}).exitCode, 0);
  // The path is the same as before, so this reads the file the second run wrote and compares it
  // with the bytes kept from the first.
  EXPECT_EQ(ReadBytes(LastLine(run)), bytes);
  // Both options override what kind 3 sets by itself: every frame, and a bounding box flag of 1.
  const ProgramRun one = Convert({"--frames", "one", "--no-bounding-box", "3", source});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const ParsedModel single = ParseModel(ReadBytes(LastLine(one)));
  ASSERT_TRUE(single.complete);
  EXPECT_EQ(single.header.frameCount, 1u);
  EXPECT_EQ(single.header.coverWithBoundingBox, 0u);
}

TEST_F(KarvexConvertTest, MorphKeysBlendTheBaseThroughTheReader) {
  // The node's own mesh is the morph base (its first key names it); at frame 5 it
  // lies halfway to the target, which is never written.
  const cb::Chunk scene = cb::Container(
      id::kMain,
      cb::Container(id::kObjectMesh, Box("Base", {0, 0, 0}, {10, 10, 10}),
                    Box("Target", {0, 0, 0}, {30, 30, 30})),
      cb::Container(id::kKeyframer, cb::Frames(0, 11),
                    StillNode("Base", {0, 0, 0})
                        .child(cb::Track(id::kMorphKeys,
                                         {cb::Key{0, {}, "Base"}, cb::Key{10, {}, "Target"}}))));
  // The range 0 to 11 gives eleven blocks, frames 0 to 10, so the key at frame 10 is reached in
  // the last one.
  const ProgramRun run = Convert({"--frames", "every", "1", Write(scene, "blob.3ds")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const ParsedModel model = ParseModel(ReadBytes(LastLine(run)));
  ASSERT_TRUE(model.complete);
  // The header counts the target as an object too, although no block holds its vertices.
  EXPECT_EQ(model.header.objectCount, 2u);
  ASSERT_EQ(model.blocks.size(), 11u);
  // Measured over frames 0 to 10: from 0 to 30 on every axis, scaled by 4 about 15.
  const FrameBlock& frame5 = model.blocks[5];
  // Eight vertices are Base alone; with Target written as well there would be 16.
  ASSERT_EQ(frame5.vertices.size(), 8u);
  // The far corner goes from 10 to 30 over ten frames and is at 20 in frame 5, which gives (20 -
  // 15) * 4 = 20. Frame 0 gives -20 and frame 10 gives 60.
  EXPECT_EQ(frame5.vertices[7].position[0], (20.0f - 15.0f) * 4);
  EXPECT_EQ(model.blocks[0].vertices[7].position[1], (10.0f - 15.0f) * 4);
  EXPECT_EQ(model.blocks[10].vertices[7].position[2], (30.0f - 15.0f) * 4);
}

TEST_F(KarvexConvertTest, RealSampleWithKeyframerFrames) {
  const std::string sample = SamplesDir() + "/claw.3DS";
  ASSERT_TRUE(std::filesystem::exists(sample)) << "no sample " << sample;
  const std::string source = tree / "claw.3DS";
  // The sample is converted from a copy in the test's tree, and the model takes its name from that
  // copy.
  std::filesystem::copy_file(sample, source);
  const ProgramRun run = Convert({"4", source});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(LastLine(run), ModelPath(4, "claw"));
  const Bytes bytes = ReadBytes(LastLine(run));
  const ParsedModel model = ParseModel(bytes);
  ASSERT_TRUE(model.complete);
  EXPECT_TRUE(HeaderReservedBytesZero(bytes));
  EXPECT_EQ(model.header.modelKind, 4u);
  EXPECT_EQ(model.header.frameCount, 83u);
  EXPECT_EQ(model.blocks.size(), 83u);
  float largest = 0;
  for (int axis = 0; axis < 3; ++axis) {
    largest = std::max(largest, model.header.size[axis]);
    EXPECT_NEAR(model.header.boundsMax[axis], model.header.size[axis] / 2, 1e-3);
  }
  EXPECT_GE(largest, 100.0f);
  EXPECT_LE(largest, 200.0f);
  // A corner must index a vertex of its own block. The comparison adds 1 for each that does not,
  // and the sum is checked once for all 83 blocks.
  std::size_t strayCorners = 0;
  for (const FrameBlock& block : model.blocks) {
    for (const ModelFace& face : block.faces) {
      for (int k = 0; k < 3; ++k) strayCorners += face.corners[k] >= block.vertices.size();
    }
  }
  EXPECT_EQ(strayCorners, 0u);
  ASSERT_EQ(Convert({"4", source}).exitCode, 0);
  EXPECT_EQ(ReadBytes(LastLine(run)), bytes);
}

// Every real sample has keyframer frames: each converts with every frame, and
// its model file holds exactly the frame blocks its header announces.
TEST_F(KarvexConvertTest, EveryRealSampleConverts) {
  const std::filesystem::path samples = SamplesDir();
  ASSERT_TRUE(std::filesystem::is_directory(samples)) << "no samples in " << samples;
  int converted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    const std::string name = entry.path().filename().string();
    // The length is tested first because size() - 4 would wrap around for a shorter name and
    // substr would throw.
    if (name.size() < 4 ||
        (name.substr(name.size() - 4) != ".3ds" && name.substr(name.size() - 4) != ".3DS")) {
      continue;
    }
    SCOPED_TRACE(name);
    const std::string source = tree / name;
    std::filesystem::copy_file(entry.path(), source);
    const ProgramRun run = Convert({"3", source});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const ParsedModel model = ParseModel(ReadBytes(LastLine(run)));
    EXPECT_TRUE(model.complete);
    EXPECT_GT(model.header.frameCount, 1u);
    EXPECT_EQ(model.blocks.size(), model.header.frameCount);
    ++converted;
  }
  // Without this check a folder that holds no .3ds file would let the test pass with nothing
  // converted.
  EXPECT_GT(converted, 0);
}

TEST_F(KarvexConvertTest, FailuresPrintOneLineAndWriteNothing) {
  const std::string noScale = Write(TwoObjects(false), "noscale.3ds");
  // A mesh without a keyframer chunk has no frame range; the error points to --static, which
  // allows such a file.
  const std::string still = Write(
      cb::Container(id::kMain, cb::Container(id::kObjectMesh, Box("Box", {0, 0, 0}, {1, 1, 1}))),
      "still.3ds");
  const std::string pair = Write(TwoObjects(), "pair.3ds");
  const cb::Bytes whole = TwoObjects().bytes();
  const std::string cut = tree / "cut.3ds";
  // With five bytes missing, the sizes in the chunk headers reach past the end of the file. The
  // message must give the offset where the data stops, which is the shortened length.
  ASSERT_TRUE(cb::WriteBytes(cut, cb::Bytes(whole.begin(), whole.end() - 5)).ok());
  const std::string folderSource = tree / "folder.3ds";
  std::filesystem::create_directories(folderSource);
  // Removed after SetUp made it, so that the kind 4 case meets a missing folder.
  std::filesystem::remove_all(root + "/(Developer Files)/Models/DoorModels.mod");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  // In the third --size case the option takes 10, 10 and 1 as its three sizes, which leaves the
  // source without a kind in front of it. The last case names a file that was not written here, so
  // its message shows that the model's name is checked before a missing file is reported.
  const Case cases[] = {
      {{"1", noScale}, "object node 0 (Box) has no scale keys"},
      {{"1", still}, "has no animation frames (it holds no frame range). --static"},
      {{"1", cut}, "cut.3ds: cut short at offset " + std::to_string(whole.size() - 5)},
      {{"1", folderSource}, "folder.3ds: is a folder"},
      {{"--size", "10", "x", "10", "1", pair}, "--size takes sizes"},
      {{"--size", "10", "100000", "10", "1", pair}, "--size takes sizes"},
      {{"--size", "10", "10", "1", pair}, "give the model kind"},
      {{"--name", "a/b", "1", pair}, "--name: the model name a/b holds /"},
      {{"--name", "", "1", pair}, "--name: the model has no name"},
      {{"4", pair}, "DoorModels.mod does not exist"},
      {{"1", (tree / "absent.3ds")}, "absent.3ds"},
      {{"7", pair}, "1 to 6"},
      {{"1"}, "usage"},
      {{"--frames", "all", "1", pair}, "--frames"},
      {{"1", (tree / ".3ds")}, "cannot name the model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = Convert(c.arguments);
    EXPECT_NE(run.exitCode, 0);
    ASSERT_EQ(run.err.rfind("karvex-convert: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // After all the cases no model folder may hold a file, not even a partial one. The folder
  // removed above is passed over, as it cannot be listed.
  for (const char* folder : kKindFolders) {
    const std::string path = root + "/(Developer Files)/Models/" + folder;
    if (std::filesystem::exists(path)) {
      EXPECT_TRUE(DirectoryNames(path).empty()) << folder;
    }
  }
}

TEST_F(KarvexConvertTest, ConfigurationThatIsAFolderIsSaidToBeOne) {
  // The tree's folder takes the place of the configuration file, while the source itself is good,
  // so the configuration is the only reason to fail.
  const ProgramRun run = Convert({"1", Write(TwoObjects(), "pair.3ds")}, tree.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is a folder, not a configuration file"), std::string::npos) << run.err;
}

TEST_F(KarvexConvertTest, SizeAndNameAsTheDialogTakesThem) {
  // A file named ".3ds" names no model; --name does.
  const std::string source = Write(TwoObjects(), ".3ds");
  // Each axis gets its own size, so the proportions of the source need not be kept, and the name
  // may hold a space.
  const ProgramRun run = Convert({"--size", "60", "20", "30.5", "--name", "pair two", "2", source});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("New size: 60.000000 x 20.000000 x 30.500000"), std::string::npos);
  EXPECT_EQ(LastLine(run), ModelPath(2, "pair two"));
  const ParsedModel model = ParseModel(ReadBytes(LastLine(run)));
  ASSERT_TRUE(model.complete);
  EXPECT_STREQ(model.header.name, "pair two");
  EXPECT_EQ(model.header.size[2], 30.5f);
  EXPECT_EQ(model.header.cellsX, 6);
  EXPECT_EQ(model.header.cellsY, 2);
  EXPECT_EQ(model.header.cellsZ, 4);  // ceil(3.05) = 4
  // The box's far corner of 30 x 10 x 15, centred and brought to 60 x 20 x 30.5.
  const ModelVertex& far = model.blocks[0].vertices[7];
  // Each axis has its own factor: (30 - 15) * 60 / 30 = 30, (10 - 5) * 20 / 10 = 10 and (15 - 7.5)
  // * 30.5 / 15 = 15.25.
  EXPECT_EQ(far.position[0], 30.0f);
  EXPECT_EQ(far.position[1], 10.0f);
  EXPECT_EQ(far.position[2], 15.25f);
}

// No real sample lacks keyframer data; with it left out, each converts as a static
// model only when asked to, with every vertex where the file stores it.
TEST_F(KarvexConvertTest, RealSamplesWithoutKeyframerConvertAsStaticModels) {
  const std::vector<std::filesystem::path> samples = SampleFiles();
  ASSERT_FALSE(samples.empty()) << "KS_SAMPLES_DIR holds no samples";
  for (const std::filesystem::path& sample : samples) {
    SCOPED_TRACE(sample.filename().string());
    const cb::Bytes still = WithoutKeyframer(SampleBytes(sample));
    const std::string source = tree / PathText(sample.filename());
    ASSERT_TRUE(cb::WriteBytes(source, still).ok());
    // The same file is first converted without --static, to show that a missing keyframer is
    // refused and not quietly taken as one frame.
    const ProgramRun refused = Convert({"3", source});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("--static"), std::string::npos) << refused.err;

    const ProgramRun run = Convert({"--static", "3", source});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Frames used: 1 of 1"), std::string::npos);
    const ParsedModel model = ParseModel(ReadBytes(LastLine(run)));
    ASSERT_TRUE(model.complete);
    ASSERT_EQ(model.blocks.size(), 1u);
    // The file's (x, y, z) is the model's (x, z, y), centred and scaled.
    std::vector<std::array<float, 3>> stored;
    float lowest[3] = {1e30f, 1e30f, 1e30f}, highest[3] = {-1e30f, -1e30f, -1e30f};
    for (const cb::Vec3& v : StoredVertices(still)) {
      stored.push_back({v.x, v.z, v.y});
      for (int axis = 0; axis < 3; ++axis) {
        lowest[axis] = std::min(lowest[axis], stored.back()[axis]);
        highest[axis] = std::max(highest[axis], stored.back()[axis]);
      }
    }
    const std::vector<ModelVertex>& written = model.blocks[0].vertices;
    // The loop below pairs vertices by index, so it relies on equal counts and on the model
    // keeping the file's order. ASSERT stops here before a shorter list could be read past its
    // end.
    ASSERT_EQ(written.size(), stored.size());
    std::size_t misplaced = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      for (int axis = 0; axis < 3; ++axis) {
        const double extent = double{highest[axis]} - lowest[axis];
        // A flat axis has no extent to divide by. Its factor is 1, and since every vertex then
        // lies on the centre, the expected position is 0.
        const double scale = extent > 0 ? model.header.size[axis] / extent : 1.0;
        // With an axis from 2 to 12 and a size of 100 the factor is 10, and a vertex at 4 is
        // expected at (4 - 7) * 10 = -30. The sums are done in double so that rounding here stays
        // far below the tolerance of 0.001.
        const double expected =
            (stored[i][axis] - (double{lowest[axis]} + highest[axis]) / 2) * scale;
        misplaced += std::abs(written[i].position[axis] - expected) > 1e-3;
      }
    }
    EXPECT_EQ(misplaced, 0u);
  }
}

}  // namespace

namespace {

// The real glTF samples beside the .3ds ones.
std::string GltfSamplesDir() {
  // Only KS_SOURCE_DIR is used here; KS_SAMPLES_DIR moves the .3ds samples alone.
  const char* source = std::getenv("KS_SOURCE_DIR");
  return source != nullptr ? std::string(source) + "/tests/data/gltf" : std::string();
}

// FNV-1a of a file's bytes: a model's fingerprint, the same on every platform.
std::uint64_t Fingerprint(const Bytes& bytes) {
  // The hash starts from the 64-bit FNV offset basis, which is also the result for an empty file.
  // Each byte is mixed in before the multiplication, and overflow of the unsigned product wraps by
  // definition, so the order of the two steps and the 64-bit type must stay.
  std::uint64_t hash = 14695981039346656037ull;
  for (std::uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

// Each glTF sample converts as an enemy model (every frame) to the same bytes on
// every platform; the one without animation as a static model.
TEST_F(KarvexConvertTest, EveryGltfSampleConvertsToTheSameBytesEverywhere) {
  struct Sample {
    const char* file;
    std::uint32_t frames;
    std::uint64_t fingerprint;
  };
  // The fingerprints cover every byte of a model, so a deliberate change to the file format, the
  // scaling or the sampling of frames needs new values here.
  const Sample samples[] = {
      {"AnimatedCube.gltf", 60, 0x417f4e5dd49be329ull},
      {"AnimatedTriangle.gltf", 30, 0x5682a3769d2e1f60ull},
      {"Animation_Node_00.gltf", 60, 0xef2e2cdddeef5aa8ull},
      {"Animation_Node_01.gltf", 120, 0x579130d54df5ac71ull},
      {"Animation_Node_02.gltf", 60, 0x48dd607b536346cfull},
      {"Animation_Node_03.gltf", 120, 0xd9495e5e6ccb1bcfull},
      {"Animation_Node_04.gltf", 60, 0xc1a6a87da1492104ull},
      {"Animation_Node_05.gltf", 120, 0xf3eac9796b31cca5ull},
      {"BoxAnimated.glb", 111, 0xf672bcbae3a6b1e6ull},
      {"RiggedSimple.glb", 62, 0x2a0f114a385b2094ull},
      {"SimpleMorph.gltf", 120, 0x0bd69dba82c781afull},
      {"SimpleSparseAccessor.gltf", 1, 0xd3a7d6e7d72182fcull},
      {"simple_skin.gltf", 165, 0x098499577ebc9a02ull},
  };
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.file);
    const std::string name = sample.file;
    const std::string source = (GltfSamplesDir() + "/" + name);
    std::vector<std::string> arguments = {"3", source};
    // A frame count of 1 also marks the sample without animation, which converts only with
    // --static.
    if (sample.frames == 1) arguments.insert(arguments.begin(), "--static");
    const ProgramRun run = Convert(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Bytes bytes = ReadBytes(LastLine(run));
    const ParsedModel model = ParseModel(bytes);
    EXPECT_TRUE(model.complete);
    EXPECT_EQ(model.header.frameCount, sample.frames);
    // On a mismatch the fingerprint found is printed in hexadecimal, the form used in the table.
    EXPECT_EQ(Fingerprint(bytes), sample.fingerprint) << std::hex << Fingerprint(bytes);
  }
}

TEST_F(KarvexConvertTest, GltfAnimationAndFrameRateAreChosenOnTheCommandLine) {
  gltfbuild::GltfBuilder gltf;
  const std::size_t positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  gltf.MeshNode({{"attributes", {{"POSITION", positions}}}});
  // Each Channel call here makes an animation of its own: number 0 lasts 1 s and has no name,
  // number 1 lasts 2 s and is named Grow below.
  gltf.Channel(0, "translation", {0, 1}, {0, 0, 0, 1, 0, 0}, "VEC3");
  gltf.Channel(0, "scale", {0, 2}, {1, 1, 1, 2, 2, 2}, "VEC3");
  gltf.json()["animations"][1]["name"] = "Grow";
  const std::string source = tree / "Fox.gltf";
  std::ofstream(source, std::ios::binary) << gltf.Gltf();
  const std::string pair = Write(TwoObjects(), "pair.3ds");
  struct Case {
    std::vector<std::string> arguments;
    std::string frames;
  };
  // The number of frames is the length times the rate: 1 s at the default 30 gives 30, 2 s of Grow
  // at 10 gives 20, and 1 s at 1000 gives 1000. An animation is chosen by name or by number, and
  // without the option the first is taken.
  for (const Case& c :
       {Case{{"3", source}, "Frames used: 30 of 30"},
        Case{{"--animation", "Grow", "--fps", "10", "3", source}, "Frames used: 20 of 20"},
        Case{{"--animation", "0", "--fps", "1000", "3", source}, "Frames used: 1000 of 1000"}}) {
    const ProgramRun run = Convert(c.arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.frames), std::string::npos) << run.out;
    EXPECT_EQ(LastLine(run), ModelPath(3, "Fox"));
  }
  // The model of the runs above is removed so that the empty folder at the end proves that no
  // refusal wrote one.
  std::filesystem::remove(ModelPath(3, "Fox"));
  struct Refusal {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  };
  // A rate outside 1 to 1000 is refused with code 2 whatever the file holds. An option that does
  // not fit the file, such as an unknown animation or a rate for a .3ds file, fails with code 1.
  for (const Refusal& r :
       {Refusal{{"--animation", "Run", "3", source},
                1,
                "has no animation Run (it has 0 \"animation 0\", 1 \"Grow\")"},
        Refusal{{"--fps", "0", "3", source}, 2, "--fps takes frames per second from 1 to 1000"},
        Refusal{{"--fps", "1001", "3", source}, 2, "--fps takes"},
        Refusal{{"--fps", "24", "3", pair}, 1, "pair.3ds is not a glTF file"},
        Refusal{{"--animation", "1", "3", pair}, 1, "is not a glTF file"}}) {
    SCOPED_TRACE(r.message);
    const ProgramRun run = Convert(r.arguments);
    EXPECT_EQ(run.exitCode, r.exitCode);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
  }
  EXPECT_TRUE(DirectoryNames(root + "/(Developer Files)/Models/EnemyModels.mod").empty());
}

TEST_F(KarvexConvertTest, AMalformedGltfFileIsOneLineAndNoModel) {
  gltfbuild::GltfBuilder gltf;
  const std::size_t positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  gltf.MeshNode({{"attributes", {{"POSITION", positions}}}});
  // The accessor now claims 30 positions of 12 bytes, 360 in all, while the buffer holds three, or
  // 36 bytes. The count has to be changed before Glb() turns the JSON into bytes.
  gltf.json()["accessors"][0]["count"] = 30;
  const std::string source = tree / "broken.glb";
  const gltfbuild::Bytes glb = gltf.Glb();
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(glb.data()), static_cast<std::streamsize>(glb.size()));
  // The scene has no animation; --static keeps that from being the reason for the refusal.
  const ProgramRun run = Convert({"--static", "3", source});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_NE(run.err.find("broken.glb: accessors[0] reads past the end of bufferViews[0]"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(DirectoryNames(root + "/(Developer Files)/Models/EnemyModels.mod").empty());
}
