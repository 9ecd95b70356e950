/*
 * Feeds the scene reader missing, oversized, cut, overlapping and randomly changed files, along
 * with scenes that press on its limits, and checks how each read ends. Files are put together from
 * chunk builders; Read takes those expected to load, while ReadRefused and ReadPathRefused return
 * a Refusal with the console text, the reason and the exit code. The console text tells the kinds
 * of failure apart: it is filled when the file cannot be opened or does not begin with MM, and
 * empty when one of the reader's own limits stops the read. Many tests also check what the store
 * holds afterwards, since a refused read must leave no partial scene.
 */
#include <filesystem>
#include <random>

#include "tests/converter/reader/read_fixture.h"

using namespace common;

using namespace chunkbuild;

namespace {

// The smallest mesh with a face, shared by the tests that care about the number or names of
// objects rather than their shape.
const std::vector<Vec3> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<Tri> kOneFace = {{0, 1, 2}};

TEST_F(ReaderTest, FileThatCannotBeOpenedEndsTheProgram) {
  const std::string path = TempPath() + ".missing";
  const Refusal end = ReadPathRefused(path);
  EXPECT_EQ(end.consoleText, "\nCouldn't open any fucking file\n\nOrvandel filename.3ds\n");
  // The console text names no path, so the reason has to.
  EXPECT_NE(end.reason.find(path), std::string::npos);
  EXPECT_NE(end.exitCode, 0);
}

TEST_F(ReaderTest, FileNotBeginningWithMmEndsTheProgramAndKeepsTheScene) {
  Read(Scene(MeshObject("Kept", kTriangle, kOneFace)));
  // No bytes at all, one byte too few, and a wrong second letter.
  for (const Bytes& bytes : {Bytes{}, Bytes{'M'}, Bytes{'M', 'X', 0, 0, 0, 0}}) {
    const Refusal end = ReadRefused(bytes);
    EXPECT_EQ(end.consoleText, "\nYou should enter a 3ds-file\n");
    EXPECT_NE(end.reason.find("MM"), std::string::npos);
    EXPECT_NE(end.exitCode, 0);
  }
  // The two letters are checked before the old scene is dropped, so the earlier read is still
  // there. Once they match, a later failure leaves the store empty, as the test of cut files
  // shows.
  ASSERT_EQ(store.objectCount, 1);
  EXPECT_STREQ(Object(0).name, "Kept");
}

TEST_F(ReaderTest, FileLargerThanTheBoundIsRefusedUnread) {
  const std::string path = TempPath();
  ASSERT_TRUE(WriteBytes(path, Bytes{'M', 'M'}).ok());
  // One byte past the bound. The file begins with MM, so its size is the only ground for refusal.
  std::filesystem::resize_file(path, 256u * 1024 * 1024 + 1);  // sparse: costs no disk
  const Refusal end = ReadPathRefused(path);
  EXPECT_EQ(end.consoleText, "");
  EXPECT_NE(end.reason.find("256 MiB"), std::string::npos);
  std::filesystem::remove(path);
}

// Main holding `levels` nested Object Mesh containers.
Chunk Nested(int levels) {
  // Built from the inside out: three levels give Main holding a mesh that holds a mesh that holds
  // an empty mesh.
  Chunk inner(id::kObjectMesh);
  for (int i = 1; i < levels; ++i) inner = Chunk(id::kObjectMesh).child(inner);
  return Chunk(id::kMain).child(inner);
}

TEST_F(ReaderTest, NestingDeeperThanTheBoundIsRefused) {
  // The top walk, Main's walk and one walk per nested container: 64 in all.
  Read(Nested(62));
  EXPECT_EQ(store.objectCount, 0);
  const Refusal end = ReadRefused(Nested(63).bytes());
  EXPECT_EQ(end.consoleText, "");
  EXPECT_NE(end.reason.find("nested deeper than 64"), std::string::npos);
  EXPECT_NE(end.exitCode, 0);
  EXPECT_EQ(store.objectCount, 0);  // nothing half-read is left behind
}

TEST_F(ReaderTest, OverlappingChunksAreRefusedInsteadOfWalkedWithoutEnd) {
  // Each unit is a 12-byte container X whose only child Y claims the rest of the
  // file: every unit's rest is then walked once inside Y and once after X, which
  // doubles the work per unit.
  constexpr int kUnits = 28;
  Bytes file = {'M', 'M', 0, 0, 0, 0};
  for (int unit = 0; unit < kUnits; ++unit) {
    // Reaches from Y's own header to the end of the file. For unit 0 it is 12 * 28 - 6 = 330, and
    // Y starts at offset 12 of a file of 6 + 336 = 342 bytes. In the last unit it is 6, just Y's
    // header.
    const std::uint32_t rest = static_cast<std::uint32_t>(12 * (kUnits - unit) - 6);
    file = Concat({file, Chunk(id::kObjectMesh).length(12).bytes(),
                   Chunk(id::kObjectMesh).length(rest).bytes()});
  }
  const std::uint32_t size = static_cast<std::uint32_t>(file.size());
  // Main's length was written as 0 because the size was not known yet. It goes in lowest byte
  // first: 342 is 0x156, stored as 0x56, 0x01, 0, 0.
  for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  // The first unit's child claims more than its parent holds.
  const Refusal end = ReadRefused(file);
  // X starts at offset 6 and ends at 18, but Y at offset 12 claims to run to 342. Refusing at the
  // first such child keeps the walks from doubling over 28 units.
  EXPECT_NE(end.reason.find("damaged at offset 12: the chunk 0x3D3D"), std::string::npos)
      << end.reason;
}

TEST_F(ReaderTest, TablesGrowPastTheOriginalCapacities) {
  Chunk mesh(id::kObjectMesh);
  for (int i = 0; i < 305; ++i)
    mesh.child(MeshObject("Part" + std::to_string(i), kTriangle, kOneFace));
  for (int i = 0; i < 205; ++i) mesh.child(Material("Paint" + std::to_string(i)));
  Chunk keyframer(id::kKeyframer);
  // Each node names a different object, so every object is claimed once and none is copied: the
  // object count stays 305, and node 304 must find object 304.
  for (int i = 0; i < 305; ++i) {
    keyframer.child(Node(id::kObjectNode, "Part" + std::to_string(i))
                        .child(Track(id::kPositionKeys, {{.frame = 0, .data = {1, 2, 3}}})));
  }
  Read(Chunk(id::kMain).child(mesh).child(keyframer));
  EXPECT_EQ(store.objectCount, 305);
  EXPECT_EQ(store.materialCount, 205);
  ASSERT_EQ(store.trackNodeCount, 305);
  EXPECT_STREQ(store.materials[204].name, "Paint204");
  // The last entries are checked because they lie furthest into the grown tables.
  EXPECT_EQ(store.trackNodes[304].object, 304);
  EXPECT_EQ(store.positionTracks[304].keyCount, 1);
}

TEST_F(ReaderTest, MoreObjectsThanTheIndicesAddressAreRefused) {
  Chunk mesh(id::kObjectMesh);
  // The inclusive loop writes one block more than kMaxSceneObjects, the smallest number that must
  // be refused.
  for (int i = 0; i <= kMaxSceneObjects; ++i) mesh.child(ObjectBlock("o"));
  const Refusal end = ReadRefused(Chunk(id::kMain).child(mesh).bytes());
  EXPECT_NE(end.reason.find("more than 32767 objects"), std::string::npos);
  EXPECT_EQ(store.objectCount, 0);
}

TEST_F(ReaderTest, CopiesAreBoundByTheSceneSize) {
  // One mesh of 65535 vertices, named by a node over and over: each copy costs
  // memory that the file does not pay for.
  Chunk vertices = Chunk(id::kVertexList).u16(0xFFFF);
  // Twelve bytes per vertex, three floats of four bytes each, for the largest count that 16 bits
  // can hold.
  vertices.raw(Bytes(12 * 0xFFFF, 0));
  Chunk keyframer(id::kKeyframer);
  // The first node can claim the mesh itself, which leaves 99 copies, or about 6.5 million
  // vertices, from 786420 bytes of vertex data.
  for (int i = 0; i < 100; ++i) keyframer.child(Node(id::kObjectNode, "Big"));
  const Refusal end = ReadRefused(
      Chunk(id::kMain)
          .child(Container(id::kObjectMesh,
                           ObjectBlock("Big").child(Chunk(id::kTriMesh).child(vertices))))
          .child(keyframer)
          .bytes());
  EXPECT_NE(end.reason.find("vertices and faces"), std::string::npos);
}

TEST_F(ReaderTest, ObjectSlotsGivenBackLeaveNoDanglingReferences) {
  // The node claims B at index 1; a later camera block takes slot 1 and releases it.
  Chunk camera(id::kCamera);
  for (int i = 0; i < 8; ++i) camera.f32(0);
  // The keyframer has to come between the two mesh containers, so that the node and its morph key
  // already refer to index 1 when the camera gives that slot back.
  Read(Chunk(id::kMain)
           .child(Container(id::kObjectMesh, MeshObject("A", kTriangle, kOneFace),
                            MeshObject("B", kTriangle, kOneFace)))
           .child(Container(id::kKeyframer,
                            Node(id::kObjectNode, "B")
                                .child(Track(id::kMorphKeys, {{.frame = 0, .target = "B"}}))))
           .child(
               Container(id::kObjectMesh, Chunk(id::kHierarchy), ObjectBlock("C").child(camera))));
  ASSERT_EQ(store.objectCount, 1);
  // Both references held index 1, which would now lie past the single remaining object, so each
  // must have been reset to its own value for no object.
  EXPECT_EQ(store.trackNodes[0].object, -1);
  EXPECT_EQ(store.morphTracks[0].firstKey->morphObject, kNoObject);
}

// A scene that exercises every handler.
Bytes RichScene() {
  // The position key at frame 5 has flags 31, the five low bits set, to go with its five spline
  // values, while its neighbours have none; a cut can thus fall inside a key of either length. The
  // second Box node is there to make the reader copy an object that is already claimed.
  return Chunk(id::kMain)
      .child(Container(id::kObjectMesh,
                       Material("Glass")
                           .child(ColourByte(id::kDiffuse, 1, 2, 3))
                           .child(ColourFloat(id::kSpecular, 1, 1, 1))
                           .child(Percent(id::kTransparency, 50))
                           .child(MapFile(id::kTextureMap, "glass.bmp")),
                       ObjectBlock("Box").child(
                           Chunk(id::kTriMesh)
                               .child(VertexList(kTriangle))
                               .child(MappingList({{0, 0}, {1, 0}, {0, 1}}))
                               .child(FaceList(kOneFace).child(FaceMaterial("Glass", {0})))
                               .child(LocalAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}))),
                       ObjectBlock("Lamp").child(Chunk(id::kLight).floats({0, 0, 0})),
                       MeshObject("Morph", kTriangle, kOneFace)))
      .child(Container(
          id::kKeyframer, Frames(0, 10),
          Node(id::kObjectNode, "Box")
              .child(Pivot(1, 2, 3))
              .child(Track(id::kPositionKeys, {{.frame = 0, .data = {1, 2, 3}},
                                               {.frame = 5,
                                                .data = {1, 2, 3},
                                                .splineFlags = 31,
                                                .splineValues = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}},
                                               {.frame = 10, .data = {4, 5, 6}}}))
              .child(Track(id::kRotationKeys, {{.frame = 0, .data = {0, 0, 0, 1}},
                                               {.frame = 10, .data = {7, 1, 0, 0}}}))
              .child(Track(id::kScaleKeys, {{.frame = 0, .data = {1, 1, 1}}}))
              .child(Track(id::kMorphKeys, {{.frame = 0, .target = "Morph"}}))
              .child(Track(id::kHideKeys, {{.frame = 3}})),
          Node(id::kObjectNode, "Box"),
          Node(id::kCameraNode, "Cam")
              .child(Track(id::kFovTrack, {{.frame = 0, .data = {45}}}))
              .child(Track(id::kRollTrack, {{.frame = 0, .data = {1}}}))))
      .bytes();
}

TEST_F(ReaderTest, EveryCutOfAFileIsRefusedAsCutShort) {
  const Bytes full = RichScene();
  // The whole file must load first, so that the refusals below can come only from the cut.
  Read(full);
  // Box, Morph and the copy made for the second Box node; the light block does not keep its slot.
  EXPECT_EQ(store.objectCount, 3);
  EXPECT_EQ(store.trackNodeCount, 3);
  // Starts at 2 because shorter files fail the check for MM, which has its own test.
  for (std::size_t length = 2; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    const Refusal end =
        ReadRefused(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
    // The offset reported is the length of the cut file, the point where the bytes ran out. The
    // colon after the number keeps 12 from matching 120.
    EXPECT_NE(end.reason.find(": cut short at offset " + std::to_string(length) + ": "),
              std::string::npos)
        << end.reason;
    EXPECT_EQ(store.objectCount, 0);
  }
}

TEST_F(ReaderTest, FolderIsNotTakenForAFile) {
  const std::string folder = TempPath(".folder.3ds");
  std::filesystem::create_directories(folder);
  const Refusal end = ReadPathRefused(folder);
  EXPECT_EQ(end.reason, folder + ": is a folder, not a .3ds file");
  EXPECT_EQ(end.consoleText, "\nCouldn't open any fucking file\n\nOrvandel filename.3ds\n");
  std::filesystem::remove(folder);
}

TEST_F(ReaderTest, DamagedBytesReadSafely) {
  const Bytes full = RichScene();
  // A fixed seed gives the same damage on every run, so a failing trial can be repeated.
  std::mt19937 random(12345);
  for (int trial = 0; trial < 1500; ++trial) {
    Bytes damaged = full;
    // One to four changes in turn. This is an upper limit, since a position may be drawn twice or
    // a byte replaced by its own value.
    const int changes = 1 + trial % 4;
    for (int i = 0; i < changes; ++i) {
      // Positions run from 2 to the last byte. The leading MM stays whole, so each trial gets past
      // that check and into the chunks.
      const std::size_t at = 2 + random() % (damaged.size() - 2);
      damaged[at] = static_cast<std::uint8_t>(random());
    }
    const std::string path = TempPath();
    ASSERT_TRUE(WriteBytes(path, damaged).ok());
    ConsoleBuffer console;
    // ReadScene is called directly because either outcome is allowed here: damage to a coordinate
    // may still load, while damage to a length may be refused.
    const Status read = ReadScene(path, store, state, console);
    if (!read.ok()) {
      const Refusal end{read.consoleText(), read.message(), 1};
      EXPECT_EQ(end.consoleText, "") << end.reason;  // only the reader's own limits
    }
    std::filesystem::remove(path);
    // Empties the store after loaded and refused files alike, so that no trial starts with the
    // scene of the one before.
    store.Release();
  }
}

}  // namespace
