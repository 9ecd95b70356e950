#include <set>

#include "converter/reader/chunk_handlers.h"
#include "converter/reader/chunk_walker.h"
#include "converter/reader/reader_state.h"
#include "tests/converter/reader/read_fixture.h"

using namespace converter;

using namespace chunkbuild;

namespace {

const std::vector<Vec3> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<Tri> kOneFace = {{0, 1, 2}};

TEST_F(ReaderTest, EmptyMainChunkGivesAnEmptyScene) {
  EXPECT_EQ(Read(Chunk(id::kMain)), "\n\n\n");
  EXPECT_EQ(store.objectCount, 0);
  EXPECT_EQ(store.materialCount, 0);
  EXPECT_EQ(store.trackNodeCount, 0);
  // The count is zero, yet the material slots exist; the loop checks that even slots holding no
  // material start with zero transparency.
  ASSERT_GE(store.materials.size(), 200u);
  for (const SceneMaterial& material : store.materials) EXPECT_EQ(material.transparency, 0);
}

TEST_F(ReaderTest, HeaderCutByTheEndOfTheFileIsRefused) {
  // A chunk header takes six bytes, a 16-bit id and a 32-bit length. Two bytes hold only the id,
  // and five fall one short of a whole header.
  for (const Bytes& file : {Bytes{'M', 'M'}, Bytes{'M', 'M', 0, 0, 0}}) {
    const Refusal end = ReadRefused(file);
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
  // Descending into the unknown chunk would have added "Hidden" and made the count 2. Finding
  // Box01 shows that the walk resumed exactly at the unknown chunk's end.
  ASSERT_EQ(store.objectCount, 1);
  EXPECT_STREQ(Object(0).name, "Box01");
}

// Unlike an unknown id, this one is in the table, but with a handler that keeps nothing. Only rows
// without a handler have their children walked, so the nested block must not raise the count to 2.
TEST_F(ReaderTest, KeepNothingChunkIsNotDescendedInto) {
  const Chunk smoothings = Chunk(id::kSmoothings).child(ObjectBlock("Hidden"));
  Read(Scene(MeshObject("Box01", kTriangle, kOneFace).child(smoothings)));
  EXPECT_EQ(store.objectCount, 1);
}

TEST_F(ReaderTest, EmptyContainerOnlySetsTheContainerId) {
  Read(Main(Chunk(id::kSpecular)));
  EXPECT_EQ(state.currentContainerId, id::kSpecular);
  EXPECT_EQ(store.objectCount, 0);
}

// Both blocks are announced with index 0: the hierarchy chunk inside A drops A, so the count
// returns to 0 and B takes the freed slot.
TEST_F(ReaderTest, HierarchyContainerGivesUpTheCurrentObject) {
  const std::string out =
      Read(Scene(MeshObject("A", kTriangle, kOneFace).child(Chunk(id::kHierarchy)),
                 MeshObject("B", kTriangle, kOneFace)));
  EXPECT_EQ(out, "\n\n\nReading Object Block(0) A\nReading Object Block(0) B\n");
  ASSERT_EQ(store.objectCount, 1);
  EXPECT_STREQ(Object(0).name, "B");
}

// With no object held, giving one up must not push the count below zero. Two hierarchy chunks in a
// row check this before A takes slot 0.
TEST_F(ReaderTest, HierarchyBeforeAnyObjectGivesUpNothing) {
  Read(Scene(Chunk(id::kHierarchy), Chunk(id::kHierarchy), MeshObject("A", kTriangle, kOneFace)));
  ASSERT_EQ(store.objectCount, 1);
  EXPECT_STREQ(Object(0).name, "A");
}

TEST_F(ReaderTest, FewerBytesThanAHeaderLeftInAChunkEndItsLevel) {
  // A Hierarchy chunk holding a two-byte word (it gives up object A), an Object
  // Block with bytes after its name, and a container with bytes as the file's end.
  for (std::size_t left : {1u, 2u, 5u}) {
    SCOPED_TRACE(left);
    const Bytes tail(left, 0x07);
    Read(Main(Container(id::kObjectMesh, MeshObject("A", kTriangle, kOneFace),
                        Chunk(id::kHierarchy).raw(tail), MeshObject("B", kTriangle, kOneFace),
                        ObjectBlock("C").raw(tail)),
              Chunk(id::kAmbientColor).raw(tail)));
    ASSERT_EQ(store.objectCount, 2);
    EXPECT_STREQ(Object(0).name, "B");
    EXPECT_STREQ(Object(1).name, "C");
  }
}

// A zero length gives no way to find the next sibling, so B is lost with the rest of its level.
// The walk still goes on after the main chunk, where a second top-level container supplies C as
// object 1.
TEST_F(ReaderTest, ZeroLengthChunkEndsItsLevelAndChunksAfterMainAreWalked) {
  const Chunk main = Scene(MeshObject("A", kTriangle, kOneFace), Chunk(0x1234).length(0),
                           MeshObject("B", kTriangle, kOneFace));
  Read(Concat({main.bytes(), Container(id::kObjectMesh, ObjectBlock("C")).bytes()}));
  ASSERT_EQ(store.objectCount, 2);
  EXPECT_STREQ(Object(0).name, "A");
  EXPECT_STREQ(Object(1).name, "C");
}

TEST_F(ReaderTest, ChildRunningPastItsParentIsRefusedAsDamaged) {
  // Block A, at offset 12, claims to hold B, which follows the Object Mesh chunk.
  const Bytes b = ObjectBlock("B").bytes();
  // Offset 12 is the main header plus the Object Mesh header, six bytes each. A's length is
  // overwritten to cover B as well, while the mesh chunk keeps its real size. A therefore ends
  // past its parent but still inside the file, which is what makes this "damaged" and not "cut
  // short".
  Chunk a = ObjectBlock("A");
  const std::uint32_t claimed = static_cast<std::uint32_t>(a.bytes().size() + b.size());
  a.length(claimed);
  const Chunk mesh = Chunk(id::kObjectMesh).child(a);
  const Refusal end =
      ReadRefused(Chunk(id::kMain).child(mesh).raw(b).child(ObjectBlock("C")).bytes());
  EXPECT_NE(end.reason.find(": damaged at offset 12: the chunk 0x4000 runs to offset " +
                            std::to_string(12 + claimed) +
                            ", past the end of the chunk that holds it at offset " +
                            std::to_string(6 + mesh.bytes().size())),
            std::string::npos)
      << end.reason;
  EXPECT_EQ(store.objectCount, 0);  // nothing half-read is left behind
}

TEST_F(ReaderTest, ChunkRunningPastTheEndOfTheFileIsRefusedAsCutShort) {
  // Lengths up to what the format addresses, past the file's end.
  for (std::uint32_t length : {0xFFFFFFF0u, 100u}) {
    // The last chunk is a bare six-byte header, so it starts at file size minus 6, and a length of
    // 100 overruns the file by 94 bytes. With 0xFFFFFFF0 the end offset exceeds 32 bits; the
    // expected text holds the full sum, so a wrapped end would fail here. Both lengths also
    // overrun the parent, but the end of the file decides the wording.
    const Chunk main = Scene(MeshObject("A", kTriangle, kOneFace), Chunk(0x1234).length(length));
    const Bytes file = main.bytes();
    const Refusal end = ReadRefused(file);
    const std::size_t at = file.size() - 6;
    EXPECT_NE(end.reason.find(": cut short at offset " + std::to_string(file.size()) +
                              ": the chunk 0x1234 at offset " + std::to_string(at) +
                              " runs to offset " + std::to_string(at + length)),
              std::string::npos)
        << end.reason;
  }
}

// A name longer than the buffer is cut to leave room for the terminator, but the rest is still
// consumed. For 150 letters and a 100-byte buffer, 99 letters are kept and the position becomes
// 151, just after the zero byte.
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
  // Filled beforehand so that the empty result proves ReadName wrote a terminator even though it
  // read nothing.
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
  std::uint8_t byte = 7;
  EXPECT_FALSE(stream.ReadU8(byte));
  EXPECT_EQ(byte, 7);
  EXPECT_EQ(stream.Tell(), 100u);
}

TEST(ChunkTableTest, HoldsEachIdOnceInThreeGroups) {
  std::set<std::uint32_t> ids;
  int acting = 0, containers = 0, keepNothing = 0;
  for (const ChunkEntry& entry : ChunkTable) {
    EXPECT_TRUE(ids.insert(entry.id).second) << std::hex << entry.id;
    // Ids must fit in 16 bits, because the chunk header stores no more and the tests below narrow
    // them to that width.
    EXPECT_EQ(entry.id >> 16, 0u);
    if (entry.handler == nullptr) {
      ++containers;
    } else if (entry.handler == KeepNothing) {
      ++keepNothing;
    } else {
      ++acting;
    }
  }
  // The three groups add up to 98 rows. Adding a row or moving one to another group means changing
  // these counts.
  EXPECT_EQ(acting, 28);
  EXPECT_EQ(containers, 44);
  EXPECT_EQ(keepNothing, 26);
  EXPECT_EQ(FindChunk(0x4D4D)->handler, nullptr);
  EXPECT_EQ(FindChunk(0xA366)->handler, FindChunk(0x0011)->handler);
  EXPECT_EQ(FindChunk(0xB030)->handler, KeepNothing);
  EXPECT_EQ(FindChunk(0x1234), nullptr);
}

// What the table does with each kind of row, tried on every row of that kind.
TEST_F(ReaderTest, EveryContainerIsDescendedIntoAndBecomesTheCurrentContainer) {
  for (const ChunkEntry& entry : ChunkTable) {
    // Hierarchy gives up the object it held: HierarchyContainerGivesUpTheCurrentObject.
    if (entry.handler != nullptr || entry.id == id::kHierarchy) continue;
    SCOPED_TRACE(::testing::Message() << "id 0x" << std::hex << entry.id);
    const auto container = static_cast<std::uint16_t>(entry.id);
    Read(Main(Chunk(container).child(ObjectBlock("A"))));
    ASSERT_EQ(store.objectCount, 1);
    EXPECT_STREQ(Object(0).name, "A");
    // The object block inside has a handler and is no container, so the container under test is
    // still the last one entered.
    EXPECT_EQ(state.currentContainerId, container);
    // Empties the store between rows, as every pass expects a count of exactly one.
    store.Release();
  }
}

TEST_F(ReaderTest, EveryRowThatKeepsNothingIsSteppedOver) {
  for (const ChunkEntry& entry : ChunkTable) {
    if (entry.handler != KeepNothing) continue;
    SCOPED_TRACE(::testing::Message() << "id 0x" << std::hex << entry.id);
    Read(Main(Chunk(static_cast<std::uint16_t>(entry.id)).child(ObjectBlock("Hidden"))));
    EXPECT_EQ(store.objectCount, 0);
    store.Release();
  }
}

// The five tints share the RGB byte's handler: inside Diffuse each is the colour.
TEST_F(ReaderTest, RgbByteAndTintChunksReachTheColourHandler) {
  for (std::uint16_t colour : {0x0011, 0xA360, 0xA362, 0xA364, 0xA366, 0xA368}) {
    SCOPED_TRACE(::testing::Message() << "id 0x" << std::hex << colour);
    // The bytes 4, 5 and 6 differ so that a swapped colour order shows up in the first and last
    // components.
    Read(Scene(Material("M").child(Chunk(id::kDiffuse).child(Chunk(colour).u8(4).u8(5).u8(6)))));
    ASSERT_EQ(store.materialCount, 1);
    EXPECT_EQ(store.materials[0].diffuse[0], 4);
    EXPECT_EQ(store.materials[0].diffuse[2], 6);
    store.Release();
  }
}

// Containers that no reading test enters (the colour, map and mask containers of a
// material that files rarely nest anything in, and the top-level containers of other
// kinds of 3D Studio files): a wrong id among them would pass every other test.
TEST(ChunkTableTest, ContainersNoReadingTestEnters) {
  // The group counts cannot catch a mistyped id, since the number of containers would still be 44;
  // looking up each id can.
  for (std::uint16_t container : {0xC23D, 0x3DAA, 0x2D2D, 0x2D3D, 0x1200, 0x2100, 0xA041, 0xA052,
                                  0xA053, 0xA084, 0xA204, 0xA33A, 0xA33C, 0xA33D, 0xA220, 0xA230,
                                  0xA33E, 0xA348, 0xA342, 0xA340, 0xA346, 0xA34A, 0xA34C, 0xA344}) {
    SCOPED_TRACE(::testing::Message() << "id 0x" << std::hex << container);
    const ChunkEntry* entry = FindChunk(container);
    // Stops before the entry is dereferenced, because FindChunk gives null for an id that is not
    // in the table.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->handler, nullptr);
  }
}

}  // namespace
