#include <iterator>
#include <set>

#include "converter/reader/chunk_handlers.h"
#include "converter/reader/chunk_walker.h"
#include "converter/reader/reader_state.h"
#include "tests/converter/reader/read_fixture.h"

using namespace chunkbuild;

namespace {

const std::vector<Vec3> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<Tri> kOneFace = {{0, 1, 2}};

TEST_F(ReaderTest, EmptyMainChunkGivesAnEmptyScene) {
  EXPECT_EQ(Read(Chunk(id::kMain)), "\n\n\n");
  EXPECT_EQ(sceneStore.objectCount, 0);
  EXPECT_EQ(sceneStore.materialCount, 0);
  EXPECT_EQ(sceneStore.trackNodeCount, 0);
  ASSERT_GE(sceneStore.materials.size(), 200u);
  for (const SceneMaterial& material : sceneStore.materials) EXPECT_EQ(material.transparency, 0);
}

TEST_F(ReaderTest, HeaderCutByTheEndOfTheFileIsRefused) {
  for (const Bytes& file : {Bytes{'M', 'M'}, Bytes{'M', 'M', 0, 0, 0}}) {
    const ProgramEnd end = ReadRefused(file);
    EXPECT_NE(end.reason.find(": cut short at offset " + std::to_string(file.size()) +
                              ": a chunk header starts at offset 0"),
              std::string::npos)
        << end.reason;
    EXPECT_EQ(end.consoleText, "");
  }
}

TEST_F(ReaderTest, UnknownChunkIsSteppedOverByItsLength) {
  // The unknown chunk's payload looks like an object block; it must not be read.
  const Chunk unknown = Chunk(0x1234).child(ObjectBlock("Hidden"));
  Read(Scene(unknown, MeshObject("Box01", kTriangle, kOneFace)));
  ASSERT_EQ(sceneStore.objectCount, 1);
  EXPECT_STREQ(Object(0).name, "Box01");
}

TEST_F(ReaderTest, KeepNothingChunkIsNotDescendedInto) {
  const Chunk smoothings = Chunk(id::kSmoothings).child(ObjectBlock("Hidden"));
  Read(Scene(MeshObject("Box01", kTriangle, kOneFace).child(smoothings)));
  EXPECT_EQ(sceneStore.objectCount, 1);
}

TEST_F(ReaderTest, EmptyContainerOnlySetsTheContainerId) {
  Read(Main(Chunk(id::kSpecular)));
  EXPECT_EQ(readerState.currentContainerId, id::kSpecular);
  EXPECT_EQ(sceneStore.objectCount, 0);
}

TEST_F(ReaderTest, HierarchyContainerGivesUpTheCurrentObject) {
  const std::string out =
      Read(Scene(MeshObject("A", kTriangle, kOneFace).child(Chunk(id::kHierarchy)),
                 MeshObject("B", kTriangle, kOneFace)));
  EXPECT_EQ(out, "\n\n\nReading Object Block(0) A\nReading Object Block(0) B\n");
  ASSERT_EQ(sceneStore.objectCount, 1);
  EXPECT_STREQ(Object(0).name, "B");
}

TEST_F(ReaderTest, HierarchyBeforeAnyObjectGivesUpNothing) {
  Read(Scene(Chunk(id::kHierarchy), Chunk(id::kHierarchy), MeshObject("A", kTriangle, kOneFace)));
  ASSERT_EQ(sceneStore.objectCount, 1);
  EXPECT_STREQ(Object(0).name, "A");
}

TEST_F(ReaderTest, ZeroLengthChunkEndsItsLevelAndChunksAfterMainAreWalked) {
  const Chunk main = Scene(MeshObject("A", kTriangle, kOneFace), Chunk(0x1234).length(0),
                           MeshObject("B", kTriangle, kOneFace));
  Read(Concat({main.bytes(), Container(id::kObjectMesh, ObjectBlock("C")).bytes()}));
  ASSERT_EQ(sceneStore.objectCount, 2);
  EXPECT_STREQ(Object(0).name, "A");
  EXPECT_STREQ(Object(1).name, "C");
}

TEST_F(ReaderTest, ChildRunningPastItsParentIsRefusedAsDamaged) {
  // Block A, at offset 12, claims to hold B, which follows the Object Mesh chunk.
  const Bytes b = ObjectBlock("B").bytes();
  Chunk a = ObjectBlock("A");
  const std::uint32_t claimed = static_cast<std::uint32_t>(a.bytes().size() + b.size());
  a.length(claimed);
  const Chunk mesh = Chunk(id::kObjectMesh).child(a);
  const ProgramEnd end =
      ReadRefused(Chunk(id::kMain).child(mesh).raw(b).child(ObjectBlock("C")).bytes());
  EXPECT_NE(end.reason.find(": damaged at offset 12: the chunk 0x4000 runs to offset " +
                            std::to_string(12 + claimed) +
                            ", past the end of the chunk that holds it at offset " +
                            std::to_string(6 + mesh.bytes().size())),
            std::string::npos)
      << end.reason;
  EXPECT_EQ(sceneStore.objectCount, 0);  // nothing half-read is left behind
}

TEST_F(ReaderTest, ChunkRunningPastTheEndOfTheFileIsRefusedAsCutShort) {
  // Lengths up to what the format addresses, past the file's end.
  for (std::uint32_t length : {0xFFFFFFF0u, 100u}) {
    const Chunk main = Scene(MeshObject("A", kTriangle, kOneFace), Chunk(0x1234).length(length));
    const Bytes file = main.bytes();
    const ProgramEnd end = ReadRefused(file);
    const std::size_t at = file.size() - 6;
    EXPECT_NE(end.reason.find(": cut short at offset " + std::to_string(file.size()) +
                              ": the chunk 0x1234 at offset " + std::to_string(at) +
                              " runs to offset " + std::to_string(at + length)),
              std::string::npos)
        << end.reason;
  }
}

TEST_F(ReaderTest, ReadNameStopsAfterItsZeroByteOrAtTheEndOfTheFile) {
  const std::string long_name(150, 'x');
  struct Case {
    Bytes bytes;
    std::string name;
    std::uint64_t position;
  } cases[] = {
      {{'a', 'b', 0, 'c'}, "ab", 3},
      {{'a', 'b'}, "ab", 2},
      {{}, "", 0},
      {Concat({Bytes(long_name.begin(), long_name.end()), Bytes{0, 'z'}}), std::string(99, 'x'),
       151},
  };
  for (const Case& c : cases) {
    ChunkStream stream(c.bytes);
    char buffer[100];
    ReadName(stream, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), c.name);
    EXPECT_EQ(stream.Tell(), c.position);
  }
  // Past the end of the file the name is empty and the position stays.
  ChunkStream stream(Bytes{'a', 0});
  stream.Seek(10);
  char buffer[4] = "xyz";
  ReadName(stream, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(stream.Tell(), 10u);
}

TEST_F(ReaderTest, StreamReadsFallShortAtTheEnd) {
  ChunkStream stream(Bytes{1, 2, 3});
  std::uint32_t value = 0xAAAAAAAA;
  EXPECT_FALSE(stream.ReadU32(value));
  EXPECT_EQ(value, 0xAA030201u);  // the bytes that were there, the rest untouched
  EXPECT_EQ(stream.Tell(), 3u);
  stream.Seek(100);  // past the end is a valid position
  EXPECT_EQ(stream.Tell(), 100u);
  EXPECT_FALSE(stream.Error());
  std::uint8_t byte = 7;
  EXPECT_FALSE(stream.ReadU8(byte));
  EXPECT_EQ(byte, 7);
  stream.Seek(ChunkStream::kMaxPosition + 1);
  EXPECT_TRUE(stream.Error());
  EXPECT_EQ(stream.Tell(), 100u);
}

TEST(ChunkTableTest, HoldsEachIdOnceInThreeGroups) {
  std::set<std::uint32_t> ids;
  int acting = 0, containers = 0, keepNothing = 0;
  for (const ChunkEntry& entry : ChunkTable) {
    EXPECT_TRUE(ids.insert(entry.id).second) << std::hex << entry.id;
    EXPECT_EQ(entry.id >> 16, 0u);
    if (entry.handler == nullptr) {
      ++containers;
    } else if (entry.handler == KeepNothing) {
      ++keepNothing;
    } else {
      ++acting;
    }
  }
  EXPECT_EQ(acting, 28);
  EXPECT_EQ(containers, 44);
  EXPECT_EQ(keepNothing, 26);
  EXPECT_EQ(FindChunk(0x4D4D)->handler, nullptr);
  EXPECT_EQ(FindChunk(0xA366)->handler, FindChunk(0x0011)->handler);
  EXPECT_EQ(FindChunk(0xB030)->handler, KeepNothing);
  EXPECT_EQ(FindChunk(0x1234), nullptr);
}

// The documented table, row by row: what each id does. The order matters, since
// the lookup takes the first row that matches.
TEST(ChunkTableTest, EveryRowInTableOrder) {
  constexpr ChunkHandler kContainer = nullptr;
  const ChunkHandler kNothing = KeepNothing;
  const struct Row {
    std::uint32_t id;
    ChunkHandler handler;
  } rows[] = {
      // Rows whose handler acts.
      {0x0010, ReadRgbFloat},
      {0x0011, ReadRgbByte},
      {0x0030, ReadWord},
      {0x4000, ReadObjectBlock},
      {0x4110, ReadVertexList},
      {0x4120, ReadFaceList},
      {0x4130, ReadFaceMaterial},
      {0x4140, ReadMappingList},
      {0x4160, ReadLocalAxes},
      {0x4600, ReadLight},
      {0x4700, ReadCamera},
      {0xA000, ReadMaterialName},
      {0xA360, ReadRgbByte},
      {0xA362, ReadRgbByte},
      {0xA364, ReadRgbByte},
      {0xA366, ReadRgbByte},
      {0xA368, ReadRgbByte},
      {0xA300, ReadMapFilename},
      {0xB008, ReadFrames},
      {0xB010, ReadTrackObjectName},
      {0xB013, ReadPivot},
      {0xB020, ReadPositionKeys},
      {0xB021, ReadRotationKeys},
      {0xB022, ReadScaleKeys},
      {0xB026, ReadMorphKeys},
      {0xB029, ReadHideKeys},
      {0xB023, ReadFovTrack},
      {0xB024, ReadRollTrack},
      // Containers.
      {0xC23D, kContainer},
      {0x3DAA, kContainer},
      {0x2D2D, kContainer},
      {0x2D3D, kContainer},
      {0x4D4D, kContainer},
      {0x3D3D, kContainer},
      {0x1200, kContainer},
      {0x2100, kContainer},
      {0x4100, kContainer},
      {0x4F00, kContainer},
      {0xAFFF, kContainer},
      {0xA010, kContainer},
      {0xA020, kContainer},
      {0xA030, kContainer},
      {0xA040, kContainer},
      {0xA041, kContainer},
      {0xA050, kContainer},
      {0xA052, kContainer},
      {0xA053, kContainer},
      {0xA084, kContainer},
      {0xA200, kContainer},
      {0xA204, kContainer},
      {0xA210, kContainer},
      {0xA33A, kContainer},
      {0xA33C, kContainer},
      {0xA33D, kContainer},
      {0xA220, kContainer},
      {0xA230, kContainer},
      {0xA33E, kContainer},
      {0xA348, kContainer},
      {0xA342, kContainer},
      {0xA340, kContainer},
      {0xA346, kContainer},
      {0xA34A, kContainer},
      {0xA34C, kContainer},
      {0xA344, kContainer},
      {0xB000, kContainer},
      {0xB001, kContainer},
      {0xB002, kContainer},
      {0xB003, kContainer},
      {0xB004, kContainer},
      {0xB005, kContainer},
      {0xB006, kContainer},
      {0xB007, kContainer},
      // Rows whose handler keeps nothing.
      {0x4111, kNothing},
      {0x4165, kNothing},
      {0x4170, kNothing},
      {0x4150, kNothing},
      {0x4659, kNothing},
      {0x465A, kNothing},
      {0x465B, kNothing},
      {0x4610, kNothing},
      {0x7001, kNothing},
      {0xA081, kNothing},
      {0xA083, kNothing},
      {0xA085, kNothing},
      {0xA087, kNothing},
      {0xA08A, kNothing},
      {0xA08E, kNothing},
      {0xA088, kNothing},
      {0xA08C, kNothing},
      {0xA100, kNothing},
      {0xA351, kNothing},
      {0xA353, kNothing},
      {0xA354, kNothing},
      {0xA356, kNothing},
      {0xA358, kNothing},
      {0xA35A, kNothing},
      {0xA35C, kNothing},
      {0xB030, kNothing},
  };
  ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kChunkTableRows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(::testing::Message() << "row " << i << " id 0x" << std::hex << rows[i].id);
    EXPECT_EQ(ChunkTable[i].id, rows[i].id);
    EXPECT_EQ(ChunkTable[i].handler, rows[i].handler);
    EXPECT_NE(ChunkTable[i].name, nullptr);
    EXPECT_EQ(FindChunk(static_cast<std::uint16_t>(rows[i].id)), &ChunkTable[i]);
  }
}

}  // namespace
