/*
 * Checks the model files written from scenes that the tests build, both the bytes that land on
 * disk and the requests that are refused. The usual test builds a scene, ends it with Finish, lets
 * Save measure and write it, then calls Load, which parses the file and leaves its raw bytes in
 * the fixture for checks by offset. The header tests need no file: they hand a ModelMeasure to
 * MakeModelHeader and look at the record it returns. A refusal is judged by its message and by the
 * folder, which must hold just what it held before.
 */
#include "converter/model/model_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

#include "tests/converter/model/model_bytes.h"
#include "tests/converter/model/scene_fixture.h"

using namespace common;
using namespace converter;

namespace {

// A wall model, its bounding box on, of frameCount frames.
ModelFileOptions Options(std::uint32_t kind, std::uint32_t frameCount) {
  return {.modelKind = kind, .coverWithBoundingBox = true, .frameCount = frameCount};
}

// gtest builds a new fixture object for each test, so each one starts with its own scene and
// directory and may reuse the name "chair". The measure and the bytes are those of the last Save
// and Load.
class ModelFileTest : public ::testing::Test {
 protected:
  // Measures frameCount frames and writes dir/name.mod.
  Status Save(std::uint32_t frameCount, const std::string& name = "chair", std::uint32_t kind = 2,
              bool cover = true) {
    // The measure outlives the call, so a test can write a second time from the same one without
    // measuring again.
    measure = MeasureModel(scene.builder(), frameCount);
    return WriteModelFile(
        scene.builder(), dir.path().c_str(), name.c_str(),
        {.modelKind = kind, .coverWithBoundingBox = cover, .frameCount = frameCount}, measure);
  }
  // A file that can't be opened gives no bytes and a model that isn't complete, so tests assert
  // complete before they look into the blocks.
  ParsedModel Load(const std::string& name = "chair") {
    bytes = ReadBytes(dir / (name + ".mod"));
    return ParseModel(bytes);
  }

  SceneFixture scene;
  TempDir dir;
  ModelMeasure measure{};
  Bytes bytes;
};

// A box of 30 x 10 x 15 and a small mesh inside it: 8 + 4 vertices, 12 + 4 faces.
void TwoObjects(SceneFixture& scene) {
  const int box = scene.AddBox("Box", {0, 0, 0}, {30, 10, 15});
  const int quad = scene.AddQuad("Quad", {1, 1, 1});
  scene.AddObjectNode(box);
  scene.AddObjectNode(quad);
}

TEST_F(ModelFileTest, TwoObjectsInOneFrame) {
  TwoObjects(scene);
  scene.AddMaterial(25);
  scene.AddMaterial(40);
  // Face 0 takes the second material, so 40 and not 25 must reach its transparency. The corner
  // count, lightmap coordinate and flags set next are bait: the file must hold 3 corners, zero
  // coordinates and flags 48 whatever the scene says.
  scene.Object(0).faceMaterials[0] = 1;
  scene.Object(0).faces[1].cornerCount = 4;
  scene.Object(0).faces[2].lightmapCoords[1][0] = 7.0f;
  scene.Object(0).faces[2].flags = 3;
  scene.Finish();

  ASSERT_TRUE(Save(1).ok());
  EXPECT_EQ(scene.console.text(), "lofasz\n");

  const ParsedModel model = Load();
  // 456 header bytes, 8 for the block's two counts, 16 faces of 52 and 12 vertices of 40: 456 + 8
  // + 832 + 480 = 1776.
  EXPECT_EQ(bytes.size(), 1776u);
  ASSERT_TRUE(model.complete);
  const ModelFileHeader& h = model.header;
  EXPECT_STREQ(h.name, "chair");
  // "chair" fills bytes 0 to 4; its terminator and the rest of the 64-byte field must be zero.
  EXPECT_TRUE(ZeroBytes(bytes, 5, 64));
  EXPECT_TRUE(HeaderReservedBytesZero(bytes));
  EXPECT_EQ(h.modelKind, 2u);
  EXPECT_EQ(h.cellsX, 12);
  EXPECT_EQ(h.cellsY, 4);
  EXPECT_EQ(h.cellsZ, 6);
  const float size[3] = {120, 40, 60};
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(h.size[axis], size[axis]);
    EXPECT_FLOAT_EQ(h.boundsMin[axis], -size[axis] / 2);
    EXPECT_FLOAT_EQ(h.boundsMax[axis], size[axis] / 2);
  }
  EXPECT_EQ(h.objectCount, 2u);
  EXPECT_EQ(h.coverWithBoundingBox, 1u);
  EXPECT_EQ(h.frameCount, 1u);

  ASSERT_EQ(model.blocks.size(), 1u);
  const FrameBlock& block = model.blocks[0];
  EXPECT_EQ(block.counts.faceCount, 16u);
  EXPECT_EQ(block.counts.vertexCount, 12u);
  for (std::size_t f = 0; f < block.faces.size(); ++f) {
    SCOPED_TRACE(f);
    const ModelFace& face = block.faces[f];
    // Objects follow one another in a block, so faces 0 to 11 are the box's and 12 to 15 the
    // quad's. Corners index the vertex list of the whole block, which raises the quad's by the
    // box's 8 vertices: its last face (1, 3, 2) becomes (9, 11, 10).
    const bool second = f >= 12;
    const SceneFace& source = second ? scene.Object(1).faces[f - 12] : scene.Object(0).faces[f];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(face.corners[k], source.corners[k] + (second ? 8 : 0));
    }
    EXPECT_EQ(face.corners[3], 0xFFFF);
    EXPECT_EQ(face.cornerCount, 3);
    EXPECT_EQ(face.transparency, f == 0 ? 40 : 0);
    EXPECT_EQ(face.flags, 48);
    EXPECT_EQ(face.frame, 0);
    EXPECT_EQ(face.textureNumber, -1);
    EXPECT_EQ(face.lightmapPage, -1);
    for (const auto& corner : face.lightmapCoords) {
      EXPECT_EQ(corner[0], 0.0f);
      EXPECT_EQ(corner[1], 0.0f);
    }
  }
  // Centred on (15, 5, 7.5) and scaled by 4.
  const ModelVertex& far = block.vertices[7];
  EXPECT_EQ(far.position[0], 60.0f);
  EXPECT_EQ(far.position[1], 20.0f);
  EXPECT_EQ(far.position[2], 30.0f);
  const ModelVertex& inner = block.vertices[9];  // the quad's (2, 1, 1)
  // The centre is that of the whole scene, not of the quad: (2 - 15) * 4 = -52, (1 - 5) * 4 = -16
  // and (1 - 7.5) * 4 = -26.
  EXPECT_EQ(inner.position[0], -52.0f);
  EXPECT_EQ(inner.position[1], -16.0f);
  EXPECT_EQ(inner.position[2], -26.0f);
  EXPECT_EQ(inner.u, scene.Object(1).vertices[1].u);
  EXPECT_EQ(inner.v, scene.Object(1).vertices[1].v);
  const std::size_t vertexStart = 456 + 8 + 16 * 52;
  // The vertices start at 1296. In the first 40-byte record the last 20 bytes must be zero.
  EXPECT_TRUE(ZeroBytes(bytes, vertexStart + 20, vertexStart + 40));
}

// Little-endian fields read straight from the file's bytes, not through the header
// record that wrote them.
std::uint32_t U32At(const Bytes& bytes, std::size_t offset) {
  // Each byte is widened before its shift, so a top byte of 0x80 or more never passes through a
  // signed int. The at() calls throw on a file that is too short instead of reading past its end.
  return static_cast<std::uint32_t>(bytes.at(offset)) |
         static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
         static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 |
         static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24;
}
float F32At(const Bytes& bytes, std::size_t offset) {
  return std::bit_cast<float>(U32At(bytes, offset));
}

TEST_F(ModelFileTest, HeaderFieldsStandAtTheirOffsets) {
  TwoObjects(scene);
  scene.Frames(3).Finish();
  // Kind 5, 3 frames and 2 objects are all different, so two of these fields trading places would
  // show.
  ASSERT_TRUE(Save(3, "chair", 5, 1).ok());
  Load();
  ASSERT_GE(bytes.size(), 456u);
  // The length is given because a string made from the bare literal would stop before the zero
  // byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 6), std::string("chair\0", 6));
  const struct {
    const char* field;
    std::size_t offset;
    std::uint32_t value;
  } integers[] = {
      {"modelKind", 64, 5},
      {"cellsX", 72, 12},
      {"cellsY", 76, 4},
      {"cellsZ", 80, 6},
      {"first zero field", 112, 0},
      {"second zero field", 116, 0},
      {"third zero field", 120, 0},
      {"objectCount", 420, 2},
      {"coverWithBoundingBox", 424, 1},
      {"frameCount", 448, 3},
  };
  for (const auto& f : integers) {
    EXPECT_EQ(U32At(bytes, f.offset), f.value) << f.field << " at " << f.offset;
  }
  // 30 x 10 x 15 proposed as 120 x 40 x 60, centred.
  const struct {
    const char* field;
    std::size_t offset;
    float value;
  } floats[] = {
      {"size X", 124, 120},      {"size Y", 128, 40},       {"size Z", 132, 60},
      {"boundsMin X", 136, -60}, {"boundsMin Y", 140, -20}, {"boundsMin Z", 144, -30},
      {"boundsMax X", 148, 60},  {"boundsMax Y", 152, 20},  {"boundsMax Z", 156, 30},
  };
  for (const auto& f : floats) {
    EXPECT_FLOAT_EQ(F32At(bytes, f.offset), f.value) << f.field << " at " << f.offset;
  }
  EXPECT_TRUE(HeaderReservedBytesZero(bytes));
  // The first frame block follows at 456: 16 faces, 12 vertices.
  EXPECT_EQ(U32At(bytes, 456), 16u);
  EXPECT_EQ(U32At(bytes, 460), 12u);
}

TEST_F(ModelFileTest, EveryFrameOfAStaticAnimationDiffersOnlyInTheFrameField) {
  TwoObjects(scene);
  scene.Frames(10).Finish();
  ASSERT_TRUE(Save(10).ok());
  const ParsedModel model = Load();
  ASSERT_TRUE(model.complete);
  // One block takes 8 + 832 + 480 = 1320 bytes, so ten of them and the header make 13656.
  EXPECT_EQ(bytes.size(), 456u + 10 * (8 + 16 * 52 + 12 * 40));
  ASSERT_EQ(model.blocks.size(), 10u);
  const FrameBlock& first = model.blocks[0];
  for (std::size_t k = 0; k < model.blocks.size(); ++k) {
    SCOPED_TRACE(k);
    const FrameBlock& block = model.blocks[k];
    ASSERT_EQ(block.faces.size(), 16u);
    ASSERT_EQ(block.vertices.size(), 12u);
    for (std::size_t f = 0; f < block.faces.size(); ++f) {
      // The face is copied so that its frame number can be checked and then set to 0, the value in
      // the first block. After that the whole records must match byte for byte, fields without a
      // check of their own included.
      ModelFace face = block.faces[f];
      EXPECT_EQ(face.frame, static_cast<std::int16_t>(k));
      face.frame = 0;
      EXPECT_EQ(std::memcmp(&face, &first.faces[f], sizeof face), 0);
    }
    EXPECT_EQ(std::memcmp(block.vertices.data(), first.vertices.data(), 12 * sizeof(ModelVertex)),
              0);
  }
}

TEST_F(ModelFileTest, SavingTwiceWritesTheSameBytes) {
  const int box = scene.AddBox("Box", {0, 0, 0}, {1, 2, 3});
  const int node = scene.AddObjectNode(box);
  scene.DropPosition(node).Position(node, 0, {0, 0, 0}).Position(node, 5, {7, 1, 0});
  scene.Position(node, 9, {2, 4, 8});
  scene.Rotation(node, 0, 0, 0, 1, 0).Rotation(node, 9, 1.0f, 0, 1, 0);
  scene.Finish();
  ASSERT_TRUE(Save(10).ok());
  const Bytes first = ReadBytes(dir / "chair.mod");
  // Writes over the first file with the same measure and options. The directory must then hold one
  // name, which shows that the old file was replaced and no temporary file stayed behind.
  ASSERT_TRUE(
      WriteModelFile(scene.builder(), dir.path().c_str(), "chair", Options(2, 10), measure).ok());
  EXPECT_EQ(ReadBytes(dir / "chair.mod"), first);
  EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{"chair.mod"});
}

TEST_F(ModelFileTest, HiddenObjectLeavesItsFramesAndShiftsTheVertexBase) {
  TwoObjects(scene);
  scene.Hide(0, 10).Hide(0, 20);
  scene.Finish();
  ASSERT_TRUE(Save(21).ok());
  const ParsedModel model = Load();
  ASSERT_TRUE(model.complete);
  ASSERT_EQ(model.blocks.size(), 21u);
  for (std::size_t k = 0; k < 21; ++k) {
    SCOPED_TRACE(k);
    // Each hide key flips the state: the box goes at frame 10 and returns at frame 20. Saving 21
    // frames, 0 to 20, includes the one where it is back.
    const bool boxShown = k < 10 || k >= 20;
    const FrameBlock& block = model.blocks[k];
    ASSERT_EQ(block.faces.size(), boxShown ? 16u : 4u);
    EXPECT_EQ(block.vertices.size(), boxShown ? 12u : 4u);
    const ModelFace& quadFace = block.faces.back();  // the quad's (1, 3, 2)
    // With the box gone the quad's vertices start the block, so its corners lose the offset of 8:
    // 9 becomes 1 and 11 becomes 3.
    EXPECT_EQ(quadFace.corners[0], boxShown ? 9 : 1);
    EXPECT_EQ(quadFace.corners[1], boxShown ? 11 : 3);
  }
  EXPECT_EQ(model.header.objectCount, 2u);
}

TEST_F(ModelFileTest, ObjectCountCountsMorphTargetsAndHiddenObjects) {
  const int targetA = scene.AddBox("A", {0, 0, 0}, {1, 1, 1});
  const int targetB = scene.AddBox("B", {0, 0, 0}, {3, 3, 3});
  const int base = scene.AddBox("Base", {0, 0, 0}, {2, 2, 2});
  const int hidden = scene.AddQuad("Gone", {0, 0, 0});
  scene.Object(base).morphRole = kMorphBase;
  const int node = scene.AddObjectNode(base);
  scene.Morph(node, 0, static_cast<std::uint16_t>(targetA))
      .Morph(node, 10, static_cast<std::uint16_t>(targetB));
  scene.Hide(scene.AddObjectNode(hidden), 0);
  scene.Finish();
  ASSERT_TRUE(Save(1).ok());
  const ParsedModel model = Load();
  ASSERT_TRUE(model.complete);
  // Both targets, the base and the hidden quad count, though the block holds only the one morphed
  // box with 8 vertices and 12 faces.
  EXPECT_EQ(model.header.objectCount, 4u);
  EXPECT_EQ(model.blocks[0].vertices.size(), 8u);
  EXPECT_EQ(model.blocks[0].faces.size(), 12u);
}

TEST_F(ModelFileTest, FlatModelKeepsItsFlatAxisAtZero) {
  scene.AddMesh("Sheet", {{0, 0, 5}, {40, 0, 5}, {0, 20, 5}}, {{0, 1, 2}});
  scene.AddObjectNode(0);
  scene.Finish();
  ASSERT_TRUE(Save(1).ok());
  const ParsedModel model = Load();
  ASSERT_TRUE(model.complete);
  // A sheet without depth has 0 as its Z extent, so a Z scale found by division would be 0 / 0. A
  // NaN would fail the comparison with zero below, and the other two axes must stay finite.
  EXPECT_EQ(model.header.size[2], 0.0f);
  EXPECT_EQ(model.header.cellsZ, 0);
  for (const ModelVertex& v : model.blocks[0].vertices) {
    EXPECT_EQ(v.position[2], 0.0f);
    EXPECT_TRUE(std::isfinite(v.position[0]) && std::isfinite(v.position[1]));
  }
  // X is centred on 20 and scaled by 4: (40 - 20) * 4 = 80.
  EXPECT_EQ(model.blocks[0].vertices[1].position[0], 80.0f);
}

TEST(ModelHeaderTest, CellCountsRoundUpAndEvenOnXAndZ) {
  SceneFixture scene;
  struct Case {
    float size[3];
    std::int32_t cells[3];
  };
  // The expected counts fit one cell per 10 units, rounded up, with X and Z then raised to an even
  // number. 125 gives 13 and so 14, 62.5 gives 7 with no evening on Y, 31.25 gives 4, and a zero
  // extent stays at 0 cells.
  for (const Case& c : {Case{{125, 62.5f, 31.25f}, {14, 7, 4}}, Case{{120, 40, 60}, {12, 4, 6}},
                        Case{{100.25f, 10.5f, 0}, {12, 2, 0}}}) {
    ModelMeasure m{};
    for (int axis = 0; axis < 3; ++axis) m.newSize[axis] = m.originalSize[axis] = c.size[axis];
    const ModelFileHeader h =
        MakeModelHeader("x", 0, {.modelKind = 1, .coverWithBoundingBox = false}, m);
    EXPECT_EQ(h.cellsX, c.cells[0]);
    EXPECT_EQ(h.cellsY, c.cells[1]);
    EXPECT_EQ(h.cellsZ, c.cells[2]);
  }
}

TEST(ModelHeaderTest, LongNameKeepsSixtyFourCharactersWithoutTerminator) {
  SceneFixture scene;
  const std::string name(70, 'n');
  const ModelFileHeader h =
      MakeModelHeader(name, 0, {.modelKind = 1, .coverWithBoundingBox = false}, ModelMeasure{});
  // The field has no zero byte to stop at, so the string is built with an explicit length of 64.
  EXPECT_EQ(std::string(h.name, 64), name.substr(0, 64));
  EXPECT_EQ(h.modelKind, 1u);  // the field after the name is untouched
}

// A request that must be refused leaves the folder as it was: the old model file
// unchanged and no temporary file.
TEST_F(ModelFileTest, RefusedSavesWriteNothing) {
  TwoObjects(scene);
  scene.Finish();
  const ModelMeasure good = MeasureModel(scene.builder(), 1);
  ASSERT_TRUE(
      WriteModelFile(scene.builder(), dir.path().c_str(), "chair", Options(2, 1), good).ok());
  const Bytes old = ReadBytes(dir / "chair.mod");

  // A good measure except that its new size is zero on all three axes, for the case without
  // extent.
  ModelMeasure flat = good;
  for (float& s : flat.newSize) s = 0;
  struct Case {
    const char* what;
    // Each save runs later, in the loop below, and works through references to this test's locals.
    std::function<Status()> save;
    const char* message;
  };
  const std::string folder = dir.path();
  const Case cases[] = {
      {"missing folder",
       [&] {
         return WriteModelFile(scene.builder(), (folder + "/Nope.mod").c_str(), "chair",
                               Options(2, 1), good);
       },
       "does not exist"},
      {"no frames",
       [&] {
         return WriteModelFile(scene.builder(), folder.c_str(), "chair", Options(2, 0), good);
       },
       "frames"},
      {"too many frames",
       [&] {
         // One more than the 65535 that the message must name.
         return WriteModelFile(scene.builder(), folder.c_str(), "chair", Options(2, 65536), good);
       },
       "65535"},
      {"kind 0",
       [&] {
         return WriteModelFile(scene.builder(), folder.c_str(), "chair", Options(0, 1), good);
       },
       "kind"},
      {"kind 7",
       [&] {
         return WriteModelFile(scene.builder(), folder.c_str(), "chair", Options(7, 1), good);
       },
       "kind"},
      {"empty name",
       [&] { return WriteModelFile(scene.builder(), folder.c_str(), "", Options(2, 1), good); },
       "name"},
      {"separator",
       [&] {
         return WriteModelFile(scene.builder(), folder.c_str(), "a/chair", Options(2, 1), good);
       },
       "holds /"},
      {"reserved name",
       [&] { return WriteModelFile(scene.builder(), folder.c_str(), "Aux", Options(2, 1), good); },
       "device"},
      {"name not checked",
       [&] {
         // CheckModelName would turn this into "chair", but the writer refuses a name that still
         // has its extension and doesn't strip it.
         return WriteModelFile(scene.builder(), folder.c_str(), "chair.mod", Options(2, 1), good);
       },
       "not a checked model name"},
      {"no extent",
       [&] {
         return WriteModelFile(scene.builder(), folder.c_str(), "chair", Options(2, 1), flat);
       },
       "no size"},
      {"corner past the vertices",
       [&] {
         // The quad has vertices 0 to 3, so 4 is the first index out of range. The corner is put
         // back in range before the lambda returns, since the scene is shared by all the cases.
         scene.Object(1).faces[2].corners[1] = 4;
         Status s = WriteModelFile(scene.builder(), folder.c_str(), "chair", Options(2, 1), good);
         scene.Object(1).faces[2].corners[1] = 3;
         return s;
       },
       "object 1 (Quad) face 2 uses vertex 4 of 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status s = c.save();
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    // Compared after each case, so the case that touched the file or left another one behind is
    // the one named in the trace.
    EXPECT_EQ(ReadBytes(dir / "chair.mod"), old);
    EXPECT_EQ(DirectoryNames(folder), std::vector<std::string>{"chair.mod"});
  }
}

TEST_F(ModelFileTest, FrameBeyondSixteenBitCornersIsRefused) {
  // 65,537 vertices in one frame; the same scene one vertex smaller is written.
  std::vector<P3> vertices(32768, P3{0, 0, 0});
  // Gives the scene an extent; with all vertices at the origin the save could be refused for
  // having no size instead.
  vertices[1] = {10, 10, 10};
  scene.AddMesh("Half", vertices, {{0, 1, 32767}});
  vertices.push_back({5, 5, 5});
  const int big = scene.AddMesh("Big", vertices, {{0, 1, 32768}});
  scene.AddObjectNode(0);
  scene.AddObjectNode(big);
  scene.Finish();
  // The two meshes bring 32768 + 32769 = 65537 vertices, one more than 16-bit corners can number.
  Status s = Save(1);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("65537 vertices"), std::string::npos) << s.message();
  EXPECT_TRUE(DirectoryNames(dir.path()).empty());

  // Drops the last vertex of the big mesh. The face that used it must move to 32767, or it would
  // point past the new end.
  scene.Object(big).vertexCount = 32768;
  scene.Object(big).faces[0].corners[2] = 32767;
  ASSERT_TRUE(Save(1).ok());
  const ParsedModel model = Load();
  ASSERT_TRUE(model.complete);
  EXPECT_EQ(model.blocks[0].vertices.size(), 65536u);
  // The highest corner is 32768 + 32767 = 65535, the largest 16-bit value, and must come through
  // without wrapping.
  EXPECT_EQ(model.blocks[0].faces[1].corners[2], 65535);
}

}  // namespace
