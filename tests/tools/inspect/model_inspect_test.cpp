// mod-info on model files written by the converter: the reader, the summary and
// the views.
#include "tools/inspect/model_inspect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "converter/model/model_reader.h"
#include "tests/common/scratch_dir.h"
#include "tests/converter/model/scene_fixture.h"
#include "tests/tools/inspect/inspect_fixture.h"
#include "tools/inspect/info_commands.h"

using namespace common;
using namespace converter;

namespace {

using inspect_test::LineCount;
using inspect_test::ReadPng;
using inspect_test::RunCommand;

constexpr inspect::Rgb kBackground{40, 44, 52};

// Two boxes side by side along x with a gap between them; the second is hidden in
// frames 2 and 3 of five. Written as an enemy model "pair".
class ModelInspectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const int left = scene.AddBox("Left", {0, 0, 0}, {30, 20, 20});
    const int right = scene.AddBox("Right", {60, 0, 0}, {90, 20, 20});
    // Hide works as a switch from the given frame on: the call at 2 hides the right box and the
    // call at 4 brings it back. The node must exist before it is hidden, and the measure must be
    // taken before the file is written, since the writer needs it.
    scene.AddObjectNode(left);
    const int node = scene.AddObjectNode(right);
    scene.Hide(node, 2).Hide(node, 4);
    scene.Frames(5).Finish();
    const ModelMeasure measure = MeasureModel(scene.builder(), 5);
    ASSERT_TRUE(WriteModelFile(scene.builder(), dir.pathText().c_str(), "pair",
                               {.modelKind = 3, .coverWithBoundingBox = true, .frameCount = 5},
                               measure)
                    .ok());
    path = dir.pathText() + "/pair.mod";
  }

  // The centre of the vertices [first, first + 8) of a frame: one box.
  static inspect::Vec3 BoxCentre(const ModelFrameBlock& frame, std::size_t first) {
    // A box has 8 vertices and its centre is their mean. The left box was added first, so it
    // starts at vertex 0 and the right one at 8. Positions come from the file, so the tests need
    // not know how the converter changed the scene's coordinates. The frame must hold at least
    // first + 8 vertices.
    inspect::Vec3 sum;
    for (std::size_t v = first; v < first + 8; ++v) {
      sum.x += frame.vertices[v].position[0] / 8;
      sum.y += frame.vertices[v].position[1] / 8;
      sum.z += frame.vertices[v].position[2] / 8;
    }
    return sum;
  }

  SceneFixture scene;
  ScratchDir dir;
  std::string path;
};

inspect::Rgb PixelAt(const inspect::Image& image, const inspect::Panel& panel, inspect::Vec3 p) {
  // The projected point is already in the coordinates of the whole picture, so image must be the
  // full picture that the panel belongs to.
  const inspect::ScreenPoint s = panel.Project(p);
  return image.At(static_cast<int>(s.x), static_cast<int>(s.y));
}

TEST_F(ModelInspectTest, SummaryShowsTheHeaderAndEveryFrame) {
  ModelFileData model;
  ASSERT_TRUE(ReadModelFile(path, model).ok());
  ASSERT_EQ(model.frames.size(), 5u);
  // One box is 6 sides of 2 triangles, so 12 faces. A hidden box is missing from the frame's data
  // altogether, not merely marked, and in frame 4 all 16 vertices are back.
  EXPECT_EQ(model.frames[2].faces.size(), 12u);
  EXPECT_EQ(model.frames[4].vertices.size(), 16u);

  const auto run = RunCommand(inspect::RunModInfo, {path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The expected cells, size and bounds come from the header just read, so this test checks how
  // they are printed, not whether the converter measured them rightly.
  const ModelFileHeader& h = model.header;
  char bounds[160];
  std::snprintf(bounds, sizeof bounds, "bounds: (%g, %g, %g) to (%g, %g, %g)\n", h.boundsMin[0],
                h.boundsMin[1], h.boundsMin[2], h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]);
  char size[96];
  std::snprintf(size, sizeof size, "size: %g x %g x %g\n", h.size[0], h.size[1], h.size[2]);
  EXPECT_EQ(run.out, std::string("model pair\n") + "kind: 3 (EnemyModels.mod)\n" +
                         "cells: " + std::to_string(h.cellsX) + " x " + std::to_string(h.cellsY) +
                         " x " + std::to_string(h.cellsZ) + "\n" + size + bounds +
                         "objects: 2\n"
                         "cover with bounding box: yes\n"
                         "frames: 5\n"
                         "  frame 0: 24 faces, 16 vertices\n"
                         "  frame 1: 24 faces, 16 vertices\n"
                         "  frame 2: 12 faces, 8 vertices\n"
                         "  frame 3: 12 faces, 8 vertices\n"
                         "  frame 4: 24 faces, 16 vertices\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ModelInspectTest, ViewsShowTheModelWhereItProjectsAndBackgroundElsewhere) {
  ModelFileData model;
  ASSERT_TRUE(ReadModelFile(path, model).ok());
  const std::string file = dir.pathText() + "/views.png";
  const auto run = RunCommand(inspect::RunModInfo, {path, "--render", file, "--frame", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(
      run.out.find("wrote front, side and top views of frame 1 (960 x 320) to " + HostPath(file)),
      std::string::npos);
  const inspect::Image image = ReadPng(file);
  // Renders the same frame in memory to get the panels, which the command does not hand out. The
  // pixels must match first, or the panels would not describe the file's image.
  const inspect::ModelPicture picture = inspect::RenderModel(model, {1}, inspect::kFrameViewSize);
  ASSERT_EQ(image.pixels, picture.image.pixels);

  const ModelFrameBlock& frame = model.frames[1];
  const inspect::Vec3 left = BoxCentre(frame, 0);
  const inspect::Vec3 right = BoxCentre(frame, 8);
  // A point midway between the boxes at their height and depth; in the scene that is x 45, with
  // the boxes ending at 30 and starting at 60. Seeing background there proves that the boxes are
  // drawn apart.
  const inspect::Vec3 gap{(left.x + right.x) / 2, left.y, left.z};
  for (int v = 0; v < 3; ++v) {
    SCOPED_TRACE(v);
    const inspect::Panel& panel = picture.panels[0][static_cast<std::size_t>(v)];
    // The three views stand side by side in one row, 3 x 320 = 960 pixels wide.
    EXPECT_EQ(panel.left, v * inspect::kFrameViewSize);
    EXPECT_NE(PixelAt(image, panel, left), kBackground);
    EXPECT_NE(PixelAt(image, panel, right), kBackground);
    EXPECT_EQ(image.At(panel.left + 2, panel.top + 2), kBackground);
    if (inspect::kModelViews[v] != inspect::ModelView::Side) {
      EXPECT_EQ(PixelAt(image, panel, gap), kBackground);  // the side view sees along x
    }
  }
}

// A strip puts frames in columns and the three views in rows, so five frames at 160 pixels make
// 800 x 480. Panels are indexed by column first, then by view.
TEST_F(ModelInspectTest, StripShowsEachFrameInItsColumn) {
  ModelFileData model;
  ASSERT_TRUE(ReadModelFile(path, model).ok());
  const std::string file = dir.pathText() + "/strip.png";
  const auto run = RunCommand(inspect::RunModInfo, {path, "--frame", "all", "--render", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("views of frames 0, 1, 2, 3, 4 (800 x 480)"), std::string::npos)
      << run.out;
  const inspect::ModelPicture picture =
      inspect::RenderModel(model, {0, 1, 2, 3, 4}, inspect::kStripViewSize);
  const inspect::Image image = ReadPng(file);
  ASSERT_EQ(image.pixels, picture.image.pixels);
  // The right box shows in frame 0's front view and not in frame 2's; the left one
  // stands still in both.
  const inspect::Vec3 left = BoxCentre(model.frames[0], 0);
  // Taken from frame 0 because frame 2 has only the left box's 8 vertices; asking for the centre
  // at vertex 8 there would read past the end.
  const inspect::Vec3 right = BoxCentre(model.frames[0], 8);
  EXPECT_NE(PixelAt(image, picture.panels[0][0], right), kBackground);
  EXPECT_EQ(PixelAt(image, picture.panels[2][0], right), kBackground);
  // Without this check an empty column would also pass the line above.
  EXPECT_NE(PixelAt(image, picture.panels[2][0], left), kBackground);
  // Frame 2's second view: third column, second row, so left 320 and top 160.
  EXPECT_EQ(picture.panels[2][1].left, 2 * inspect::kStripViewSize);
  EXPECT_EQ(picture.panels[2][1].top, inspect::kStripViewSize);
}

TEST(StripFrames, SpreadEvenlyFromFirstToLast) {
  EXPECT_EQ(inspect::StripFrames(1), std::vector<std::uint32_t>{0});
  EXPECT_EQ(inspect::StripFrames(4), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  // Thirteen frames are one too many for a strip of twelve. Even steps of 12 / 11 put the sixth
  // pick at 5.45 and the seventh at 6.55, which round to 5 and 7, so frame 6 is dropped.
  EXPECT_EQ(inspect::StripFrames(13),
            (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}));
  // 12 is the largest count where nothing is dropped, and 65535 is the most frames a model file
  // may have.
  for (std::uint32_t count : {12u, 31u, 1000u, 65535u}) {
    SCOPED_TRACE(count);
    const std::vector<std::uint32_t> frames = inspect::StripFrames(count);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(inspect::kMaxStripFrames));
    EXPECT_EQ(frames.front(), 0u);
    EXPECT_EQ(frames.back(), count - 1);
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
    // No neighbours are equal; as the list is sorted, no frame is shown twice.
    EXPECT_EQ(std::adjacent_find(frames.begin(), frames.end()), frames.end());
  }
}

// Model file bytes put together by hand: a header and frame blocks.
struct ModelBytes {
  // Zeroed, so fields that a test does not set have known values in the file.
  ModelFileHeader header{};
  std::vector<ModelFrameBlock> frames;
  std::vector<ModelFrame> counts;  // written in place of the true counts where given
  std::vector<std::uint8_t> tail;

  // The default is a valid file with one frame and one triangle, (0, 0, 0), (1, 0, 0), (0, 1, 0).
  // Tests then change one thing, so a failure can be put down to that change alone.
  ModelBytes() {
    std::strcpy(header.name, "tri");
    header.modelKind = 2;
    header.frameCount = 1;
    ModelFrameBlock& frame = frames.emplace_back();
    for (int v = 0; v < 3; ++v) {
      ModelVertex vertex{};
      vertex.position[0] = static_cast<float>(v == 1);
      vertex.position[1] = static_cast<float>(v == 2);
      frame.vertices.push_back(vertex);
    }
    ModelFace face{};
    face.corners[0] = 2;
    face.corners[1] = 1;
    face.corners[2] = 0;
    // Out of range on purpose: a triangle's fourth corner must be ignored. The case that raises
    // cornerCount to 4 relies on this value.
    face.corners[3] = 0xFFFF;
    face.cornerCount = 3;
    frame.faces.push_back(face);
  }

  // Lays the file out as the reader expects it: the header, then for each frame its two counts,
  // faces and vertices, then the tail. The structs are copied as they lie in memory.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out;
    auto put = [&out](const void* data, std::size_t size) {
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      out.insert(out.end(), bytes, bytes + size);
    };
    put(&header, sizeof header);
    for (std::size_t f = 0; f < frames.size(); ++f) {
      ModelFrame frameCounts{static_cast<std::uint32_t>(frames[f].faces.size()),
                             static_cast<std::uint32_t>(frames[f].vertices.size())};
      // Replaces just the numbers written, not the data behind them, so a file can claim 1000
      // faces and hold one.
      if (f < counts.size()) frameCounts = counts[f];
      put(&frameCounts, sizeof frameCounts);
      put(frames[f].faces.data(), frames[f].faces.size() * sizeof(ModelFace));
      put(frames[f].vertices.data(), frames[f].vertices.size() * sizeof(ModelVertex));
    }
    put(tail.data(), tail.size());
    return out;
  }
};

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Binary mode keeps Windows from turning a byte 0x0A into two. If opening fails, ASSERT leaves
  // this helper but not the calling test.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

TEST(ModelReader, HandMadeFileReadsWithAQuadAndAName) {
  ModelBytes made;
  // Fills the whole name field, so a reader that looks for a terminator would run on into the next
  // header fields. The expected name is 3 + 1 + 60 = 64 characters, with the tab shown as a
  // question mark.
  std::memset(made.header.name, 'n', sizeof made.header.name);  // no terminator
  made.header.name[3] = '\t';
  ModelFrameBlock& frame = made.frames[0];
  // The copy of vertex 1 moved to y = 1 becomes (1, 1, 0), number 3, which the quad then names as
  // its fourth corner.
  frame.vertices.push_back(frame.vertices[1]);
  frame.vertices.back().position[1] = 1;
  ModelFace quad = frame.faces[0];
  quad.corners[3] = 3;
  quad.cornerCount = 4;
  frame.faces.push_back(quad);
  ScratchDir dir;
  const std::string path = dir.pathText() + "/tri.mod";
  WriteFile(path, made.Bytes());
  ModelFileData model;
  const Status read = ReadModelFile(path, model);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(ModelName(model.header), "nnn?" + std::string(60, 'n'));
  ASSERT_EQ(model.frames.size(), 1u);
  EXPECT_EQ(model.frames[0].faces[1].corners[3], 3);
  // Compares raw bytes, so every vertex field has to survive the reading, not just the positions.
  EXPECT_EQ(
      std::memcmp(model.frames[0].vertices.data(), frame.vertices.data(), 4 * sizeof(ModelVertex)),
      0);
}

TEST(ModelReader, BadFilesFailWithOneLineNamingTheFault) {
  struct Case {
    const char* what;
    // Applied to a fresh valid file before its bytes are made; cut then shortens the bytes. Cases
    // that only cut leave the file unchanged here.
    std::function<void(ModelBytes&)> change;
    const char* message;
    std::size_t cut = 0;  // bytes cut off the end
  };
  const float nan = std::nanf("");
  // The header cut is the frame's 8 bytes of counts, 52 of face and 3 x 40 of vertices, plus one
  // byte of the header itself. 65536 frames must be refused for the limit and 1000 for the file's
  // size, while 2 get as far as the missing counts of frame 1. Corner 3 of 3 vertices is the first
  // index out of range.
  const Case cases[] = {
      {"empty", [](ModelBytes&) {}, "ends early in the header", 100000},
      {"cut in the header", [](ModelBytes&) {}, "ends early in the header", 8 + 52 + 3 * 40 + 1},
      {"cut in the vertices", [](ModelBytes&) {}, "claim more data than the file holds", 1},
      {"kind 0", [](ModelBytes& m) { m.header.modelKind = 0; },
       "model kind 0 is not one of 1 to 6"},
      {"kind 7", [](ModelBytes& m) { m.header.modelKind = 7; }, "model kind 7"},
      {"no frames", [](ModelBytes& m) { m.header.frameCount = 0; }, "holds no frames"},
      {"too many frames", [](ModelBytes& m) { m.header.frameCount = 65536; },
       "frame count 65536 exceeds the limit of 65535"},
      {"frames promised", [](ModelBytes& m) { m.header.frameCount = 1000; },
       "frame count 1000 claims more data than the file holds"},
      {"second frame missing", [](ModelBytes& m) { m.header.frameCount = 2; },
       "ends early in frame 1's counts"},
      {"face count huge",
       [](ModelBytes& m) {
         m.counts = {{0xFFFFFFFFu, 3}};
       },
       "frame 0: face count 4294967295 exceeds the limit"},
      {"vertex count over 65536",
       [](ModelBytes& m) {
         m.counts = {{1, 65537}};
       },
       "vertex count 65537 exceeds the limit of 65536"},
      {"faces beyond the file",
       [](ModelBytes& m) {
         m.counts = {{1000, 3}};
       },
       "1000 faces and 3 vertices claim more data"},
      {"corner beyond the vertices", [](ModelBytes& m) { m.frames[0].faces[0].corners[1] = 3; },
       "frame 0, face 0 uses vertex 3 of 3"},
      {"fourth corner beyond", [](ModelBytes& m) { m.frames[0].faces[0].cornerCount = 4; },
       "uses vertex 65535 of 3"},
      {"two corners", [](ModelBytes& m) { m.frames[0].faces[0].cornerCount = 2; },
       "frame 0, face 0: corner count 2 is not 3 or 4"},
      {"position not a number", [nan](ModelBytes& m) { m.frames[0].vertices[2].position[1] = nan; },
       "frame 0, vertex 2: its position is not finite"},
      {"a byte after the frames", [](ModelBytes& m) { m.tail = {0}; },
       "1 bytes follow the last frame"},
  };
  ScratchDir dir;
  const std::string path = dir.pathText() + "/bad.mod";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelBytes made;
    c.change(made);
    std::vector<std::uint8_t> bytes = made.Bytes();
    // The cut is held to the file's size, since the subtraction is unsigned and would wrap round;
    // 100000 therefore gives an empty file.
    bytes.resize(bytes.size() - std::min(bytes.size(), c.cut));
    WriteFile(path, bytes);
    ModelFileData model;
    const Status status = ReadModelFile(path, model);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message().find("cannot read model " + HostPath(path) + ": "), 0u);
    EXPECT_NE(status.message().find(c.message), std::string::npos) << status.message();
    // A failed read must not hand back the frames it had already read, as in the cases where the
    // fault comes after a good frame.
    EXPECT_TRUE(model.frames.empty());

    const auto run = RunCommand(inspect::RunModInfo, {path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // The command adds its name in front and a newline behind, and otherwise passes on the
    // reader's message unchanged.
    EXPECT_EQ(run.err, "mod-info: " + status.message() + "\n");
  }
}

TEST(ModelReader, MissingFilesFolderAndBadArgumentsGiveOneLine) {
  ScratchDir dir;
  const std::string path = dir.pathText() + "/tri.mod";
  WriteFile(path, ModelBytes().Bytes());
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
  };
  // Exit code 1 is for files and for what they hold, 2 for wrong arguments. A frame number that is
  // well formed but not in the model gives 1, because the model must be read to know. The relative
  // v.png is used just where the arguments are refused, so no picture should land in the working
  // folder.
  const Case cases[] = {
      {{dir.pathText() + "/none.mod"}, 1, "mod-info: cannot open model "},
      {{dir.pathText()}, 1, "Is a directory"},
      {{path, "--render", dir.pathText() + "/v.png", "--frame", "1"},
       1,
       "mod-info: frame 1 is not in the model, which has frames 0 to 0"},
      {{path, "--render", dir.pathText() + "/no/v.png"}, 1, "mod-info: cannot write "},
      {{}, 2, "no model given; usage: mod-info MODEL"},
      {{path, "--frame", "0"}, 2, "--frame chooses what --render draws"},
      {{path, "--render", "v.png", "--frame", "-1"}, 2, "--frame takes a frame number or all"},
      {{path, "--render", "v.png", "--frame", "1x"}, 2, "not 1x"},
      {{path, "--render"}, 2, "--render needs a value"},
      {{path, "--pages", "x"}, 2, "unknown option --pages"},
      {{path, path}, 2, "one model only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto run = RunCommand(inspect::RunModInfo, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The case that asks for frame 1 named this file; a refused frame must not leave a picture
  // behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "v.png"));
  // A frame the model lacks is found before the summary is printed.
  const auto frame = RunCommand(inspect::RunModInfo,
                                {path, "--render", dir.pathText() + "/v.png", "--frame", "1"});
  EXPECT_EQ(frame.out, "");
}

}  // namespace
