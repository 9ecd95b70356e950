/*
 * Runs MapData's Load and Save against map files assembled with the mapbuild helpers, and checks
 * the saved bytes, the loaded contents and the error messages. The fixture gives each test a
 * scratch folder and a MapData: Put writes a map there and points the MapData at it, the test
 * loads and saves that same path, and Written reads the result back. FullMap supplies the rich
 * input, whose texture numbers tell lit faces from unlit ones, while small maps with one patched
 * field supply the malformed input. The last two tests cover the texture colour file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "baker/map/map_data.h"
#include "tests/common/scratch_dir.h"
#include "tools/mapbuild/map_builder.h"

using namespace common;
using namespace baker;

namespace {

using Bytes = std::vector<std::uint8_t>;
using mapbuild::AddQuad;
using mapbuild::AddTriangle;

// Goes through a string and converts each char to an unsigned byte, which keeps its bits, so the
// result can be compared directly with what WriteMap returns.
Bytes ReadBytes(const std::filesystem::path& file) {
  std::string text = ReadText(file);
  return Bytes(text.begin(), text.end());
}

// Takes the bytes by value, so the caller's map stays intact and calls can be nested to change
// several fields. The four bytes from offset on must already exist, because the vector is not
// grown. The number is stored in the host's byte order, as IntAt reads it.
Bytes Patched(Bytes bytes, std::size_t offset, std::int32_t value) {
  std::memcpy(&bytes[offset], &value, sizeof value);
  return bytes;
}

// Copies the bytes out instead of casting a pointer, which keeps the read valid at offsets that
// are not aligned for an int32. The caller has to keep offset + 4 within the buffer.
std::int32_t IntAt(const Bytes& bytes, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, &bytes[offset], sizeof value);
  return value;
}

// The first offset where two byte strings differ, for readable failures.
std::string FirstDifference(const Bytes& a, const Bytes& b) {
  // Only the common length is compared byte by byte. If one string is a prefix of the other, the
  // two sizes are the difference that gets reported.
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return "first difference at byte " + std::to_string(i);
  }
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// Adds a 20 by 20 quad in the plane z = 0 that starts at x. Callers step x by 30, so the squares
// and corners of one map leave a gap of 10 and do not overlap.
void AddSquare(PolygonSet& set, float x, std::int16_t texture, std::uint16_t flags = 0) {
  AddQuad(set, {x, 0, 0}, {x + 20, 0, 0}, {x + 20, 20, 0}, {x, 20, 0}, texture, flags);
}

// The three-cornered counterpart of AddSquare, a right triangle with legs of 20 in the plane z =
// 5. Using both gives sets whose faces differ in their number of vertices.
void AddCorner(PolygonSet& set, float x, std::int16_t texture, std::uint16_t flags = 0) {
  AddTriangle(set, {x, 0, 5}, {x + 20, 0, 5}, {x, 20, 5}, texture, flags);
}

// Visits the built map's sets area by area and then object by object, and tells the visitor
// whether the set's faces are lit. Only an area group's base set and an object's set C are passed
// as unlit. FullMap numbers faces in this order, so LitFacesAreVisitedInBakingOrder fails if it
// and MapData::ForEachLitFace stop agreeing.
template <typename Visit>
void ForEachSet(mapbuild::Map& map, Visit&& visit) {
  for (auto& area : map.areas) {
    visit(area.ownSet, true);
    for (auto& part : area.parts) visit(part, true);
    for (auto& group : area.groups) {
      visit(group.baseSet, false);
      for (auto& set : group.furtherSets) visit(set, true);
    }
  }
  for (auto& object : map.objects) {
    visit(object.setA, true);
    visit(object.setB, true);
    visit(object.setC, false);
  }
}

constexpr std::uint16_t kOldPage = 9;
// Like the 0.125 used later, 0.75 has an exact binary form, so the tests can compare it with
// EXPECT_EQ after a trip through the file.
constexpr float kOldCoordinate = 0.75f;
// FullMap has 15 lit faces, six per area and three in the objects, numbered 0 to 14. Starting the
// unlit ones at 200 keeps the ranges apart; they take 200 to 203. Adding many lit faces would need
// a higher start.
constexpr std::int16_t kFirstUnlitTexture = 200;

// Two areas, two lights and two objects holding every kind of polygon set (with
// quads, triangles, empty sets and a group without further sets); every byte the
// baker does not interpret carries a pattern, every vertex non-zero working fields,
// every face old lightmap fields; an old lightmap block follows. Lit faces carry
// their baking-order number as texture, unlit faces numbers from 200.
mapbuild::Map FullMap() {
  mapbuild::Map map;
  map.filler = 0x5EED;
  for (int a = 0; a < 2; ++a) {
    mapbuild::Area& area = map.areas.emplace_back();
    // The first area has entries and words and the second has none, so one map covers both the
    // filled and the empty form of these variable-length parts.
    area.entryCount = a == 0 ? 2 : 0;
    area.wordCount = a == 0 ? 3 : 0;
    AddSquare(area.ownSet, 0, 0);
    AddCorner(area.ownSet, 30, 0, 0x20);
    AddSquare(area.parts.emplace_back(), 60, 0);
    area.parts.emplace_back();  // an empty set
    mapbuild::Group& group = area.groups.emplace_back();
    AddSquare(group.baseSet, 90, 0);
    AddCorner(group.furtherSets.emplace_back(), 120, 0);
    AddSquare(group.furtherSets.emplace_back(), 150, 0);
    AddCorner(group.furtherSets.back(), 180, 0);
    area.groups.emplace_back();  // g = 0, empty base set
  }
  map.lights.push_back(mapbuild::PointLight({10, 10, 50}, {1, 1, 1}, 1));
  map.lights.push_back(mapbuild::DirectedLight({0, 100, 0}, {0, -1, 0}, {1, 0.5f, 0.25f}, 2));
  for (int o = 0; o < 2; ++o) {
    mapbuild::Object& object = map.objects.emplace_back();
    AddSquare(object.setA, 200, 0);
    // Only the first object gets a set B, so the second one's is stored as an empty set between
    // two filled ones.
    if (o == 0) AddCorner(object.setB, 230, 0);
    AddSquare(object.setC, 260, 0);
  }
  map.trailer = {1, 3, 0x01FFFFFF, 0x02000000};

  std::int16_t lit = 0;
  std::int16_t unlit = kFirstUnlitTexture;
  // Both counters run on across areas and objects, so no two faces of the map share a texture
  // number and a face read back can be traced to its place.
  ForEachSet(map, [&](PolygonSet& set, bool isLit) {
    for (MapFace& face : set.faces) {
      face.textureNumber = isLit ? lit++ : unlit++;
      face.transparency = 40;
      face.frame = -2;
      face.lightmapPage = kOldPage;
      for (auto& corner : face.lightmapCoords) corner[0] = corner[1] = kOldCoordinate;
    }
    for (MapVertex& vertex : set.vertices) {
      vertex.u = 0.25f;
      vertex.v = 0.5f;
      // The working fields are non-zero on purpose. Were they left at 0, a Save that copied them
      // unchanged would look the same as one that clears them.
      vertex.normalSampleCount = 3;
      vertex.unused = 7;
      vertex.normal[0] = 1;
      vertex.normal[1] = -1;
      vertex.normal[2] = 0.5f;
    }
  });
  return map;
}

// What Save must write for a map read from FullMap's file: the same bytes, with the
// vertex working fields 0.0 and an empty lightmap block.
Bytes SavedFullMap() {
  // Starts from a fresh FullMap, so a change to that map reaches the expected bytes as well. The
  // old lightmap fields in the faces stay as they are, since an unbaked map has to keep them.
  mapbuild::Map map = FullMap();
  ForEachSet(map, [](PolygonSet& set, bool) {
    for (MapVertex& vertex : set.vertices) {
      vertex.normalSampleCount = 0;
      vertex.normal[0] = vertex.normal[1] = vertex.normal[2] = 0;
    }
  });
  // A single 0 is the page count of an empty block, 4 bytes in all.
  map.trailer = {0};
  return mapbuild::WriteMap(map);
}

// Every test works on one path, map01.mp1 in its own scratch folder. A second Put overwrites the
// file, and Save writes over the input, so a test that still needs the input has to keep its own
// copy of the bytes.
class MapFile : public ::testing::Test {
 protected:
  std::string Put(const Bytes& bytes) {
    std::string path = (dir_.path() / "map01.mp1").string();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(mapbuild::WriteBytes(bytes, path).ok());
    map_.SetFileName(path.c_str());
    return path;
  }
  std::string Put(const mapbuild::Map& map) { return Put(mapbuild::WriteMap(map)); }
  Bytes Written() { return ReadBytes(dir_.path() / "map01.mp1"); }

  // Declared before map_, so it is destroyed after it and the folder object outlives the MapData
  // that names a file inside it.
  ScratchDir dir_;
  MapData map_;
};

TEST_F(MapFile, UnbakedRoundTripKeepsEveryByteButWorkingFieldsAndLightmapBlock) {
  Put(FullMap());
  ASSERT_TRUE(map_.Load().ok());
  // Polygons are counted over lit faces only, so the four unlit faces of FullMap are left out and
  // the count is 15.
  EXPECT_EQ(map_.polygonCount, mapbuild::LitFaceCount(FullMap()));
  EXPECT_EQ(map_.pageCount, 0);
  EXPECT_EQ(map_.lights.size(), 2u);
  ASSERT_TRUE(map_.Save().ok());
  Bytes expected = SavedFullMap();
  Bytes written = Written();
  // The vectors are compared inside EXPECT_TRUE so that a failure prints the first differing
  // offset instead of two long byte dumps.
  EXPECT_TRUE(written == expected) << FirstDifference(written, expected);

  // Loaded again, the map ends where its lightmap block starts.
  ASSERT_TRUE(map_.Load().ok());
  // The 4 bytes taken off are the zero page count, which is all that an empty lightmap block
  // holds.
  EXPECT_EQ(map_.bodyBytes, static_cast<std::int64_t>(written.size()) - 4);
}

TEST_F(MapFile, EmptyMapIsThreeZeroCountsAndGetsAnEmptyLightmapBlock) {
  // The 12 bytes are the area, light and object counts, all 0. Save appends a zero page count,
  // which makes 16.
  Put(Bytes(12, 0));
  ASSERT_TRUE(map_.Load().ok());
  EXPECT_TRUE(map_.areas.empty());
  ASSERT_TRUE(map_.Save().ok());
  EXPECT_EQ(Written(), Bytes(16, 0));
}

// Records that carry a 20-byte set header begin it with the set's vertex count and
// face count: an area part's at byte 476 of its 496-byte record, an area group's
// base set at byte 428 of its 456-byte record, an object's sets A, B and C at bytes
// 756, 776 and 796 of its 832-byte record. Offsets and record sizes are spelled out
// here rather than taken from the code that writes them.
TEST_F(MapFile, SaveWritesEachSetsRealCountsIntoItsRecordsHeader) {
  mapbuild::Map map;
  mapbuild::Area& area = map.areas.emplace_back();  // n = 0, m = 0
  AddSquare(area.parts.emplace_back(), 0, 1);
  mapbuild::Group& built = area.groups.emplace_back();
  AddCorner(built.baseSet, 0, 1);
  AddSquare(built.furtherSets.emplace_back(), 0, 1);
  mapbuild::Object& first = map.objects.emplace_back();
  AddSquare(first.setA, 0, 1);
  AddSquare(first.setA, 30, 1);
  AddCorner(first.setB, 0, 1);
  mapbuild::Object& second = map.objects.emplace_back();
  AddSquare(second.setB, 0, 1);
  AddSquare(second.setC, 0, 1);
  AddCorner(second.setC, 30, 1);
  // Size of a stored set: a vertex count, 40 bytes per vertex, a face count and 52 bytes per face.
  // A square takes 4 + 160 + 4 + 52 = 220 bytes, a corner 180 and an empty set still 8 for its two
  // counts.
  auto setBytes = [](std::size_t vertices, std::size_t faces) {
    return 4 + vertices * 40 + 4 + faces * 52;
  };
  // The area count, the six fixed fields, n, one 8-byte entry, m and k come first.
  const std::size_t part = 4 + 144 + 4 + 8 + 4 + 4;
  // The part record starts at 4 + 144 + 4 + 8 + 4 + 4 = 168, so the group record starts at 168 +
  // 496 + 4 = 668. The part's own polygon data does not lie between them; it follows in the second
  // pass, after the objects.
  const std::size_t group = part + 496 + 4;  // after h
  // After the group's base set, the light count and the object count.
  const std::size_t object1 = group + 456 + setBytes(3, 1) + 4 + 4;
  // An object's three sets follow its record directly. The first object starts at 668 + 456 + 180
  // + 8 = 1312, and the second at 1312 + 832 + 432 + 180 + 8 = 2764.
  const std::size_t object2 = object1 + 832 + setBytes(8, 2) + setBytes(3, 1) + setBytes(0, 0);
  const std::size_t secondPass = object2 + 832 + setBytes(0, 0) + setBytes(4, 1) + setBytes(7, 2);
  const struct {
    const char* set;
    std::size_t header;
    std::int32_t vertices;
    std::int32_t faces;
  } cases[] = {
      {"area part", part + 476, 4, 1},
      {"area group's base set", group + 428, 3, 1},
      {"first object, set A", object1 + 756, 8, 2},
      {"first object, set B", object1 + 776, 3, 1},
      {"first object, set C", object1 + 796, 0, 0},
      {"second object, set A", object2 + 756, 0, 0},
      {"second object, set B", object2 + 776, 4, 1},
      {"second object, set C", object2 + 796, 7, 2},
  };

  // Stale counts in the input: Save must write what the sets hold.
  Bytes stale = mapbuild::WriteMap(map);
  // Each header gets 1234 vertices and 5678 faces, which match none of the sets. A Save that
  // passed the loaded header through would show these numbers, whereas an input with correct
  // headers could not tell the two apart.
  for (const auto& c : cases) stale = Patched(Patched(stale, c.header, 1234), c.header + 4, 5678);
  Put(stale);
  ASSERT_TRUE(map_.Load().ok());
  ASSERT_EQ(map_.areas[0]->parts[0].set.vertices.size(), 4u);  // counts come from the data
  ASSERT_TRUE(map_.Save().ok());
  Bytes written = Written();
  // The own set, the part's set and the group's further set, then an empty block.
  ASSERT_EQ(written.size(), secondPass + setBytes(0, 0) + 2 * setBytes(4, 1) + 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(IntAt(written, c.header), c.vertices);
    EXPECT_EQ(IntAt(written, c.header + 4), c.faces);
  }
}

TEST_F(MapFile, LitFacesAreVisitedInBakingOrder) {
  Put(FullMap());
  ASSERT_TRUE(map_.Load().ok());
  std::int16_t expected = 0;
  // Texture numbers were handed out in baking order, so a face that is skipped, repeated or moved
  // breaks the sequence. The pointer check makes sure that the set passed along is the one that
  // holds the face.
  map_.ForEachLitFace([&](PolygonSet& set, MapFace& face) {
    EXPECT_EQ(face.textureNumber, expected++);
    EXPECT_TRUE(&face >= set.faces.data() && &face < set.faces.data() + set.faces.size());
  });
  // Catches faces missing at the end, which the sequence inside the loop cannot notice.
  EXPECT_EQ(expected, map_.polygonCount);
}

TEST_F(MapFile, SavedLightmapFieldsOfLitFacesChangeAndUnlitOnesStay) {
  Put(FullMap());
  ASSERT_TRUE(map_.Load().ok());
  map_.ForEachLitFace([](PolygonSet&, MapFace& face) {
    face.lightmapPage = 0;
    for (auto& corner : face.lightmapCoords) corner[0] = corner[1] = 0.125f;
  });
  // Save stores the pages that pageCount covers, so both the vector and the count are set to match
  // the page 0 that the faces now name.
  map_.pages.resize(1);
  map_.pageCount = 1;
  ASSERT_TRUE(map_.Save().ok());

  // A second MapData reads the file, so the values checked come from disk and not from the faces
  // edited in memory.
  MapData again;
  again.SetFileName(map_.fileName);
  ASSERT_TRUE(again.Load().ok());
  int lit = 0;
  again.ForEachLitFace([&](PolygonSet&, MapFace& face) {
    ++lit;
    EXPECT_EQ(face.lightmapPage, 0);
    EXPECT_EQ(face.lightmapCoords[3][1], 0.125f);
  });
  EXPECT_EQ(lit, map_.polygonCount);
  // ForEachLitFace does not reach these faces, so they are gathered by hand from the group base
  // sets and the objects' sets C. Each area and each object gives one, which makes four.
  std::vector<const MapFace*> unlit;
  for (const auto& area : again.areas) {
    for (const AreaGroup& group : area->groups) {
      for (const MapFace& face : group.baseSet.faces) unlit.push_back(&face);
    }
  }
  for (const MapObject& object : again.objects) {
    for (const MapFace& face : object.setC.faces) unlit.push_back(&face);
  }
  ASSERT_EQ(unlit.size(), 4u);
  for (const MapFace* face : unlit) {
    EXPECT_GE(face->textureNumber, kFirstUnlitTexture);
    EXPECT_EQ(face->lightmapPage, kOldPage);
    EXPECT_EQ(face->lightmapCoords[0][0], kOldCoordinate);
    EXPECT_EQ(face->lightmapCoords[3][1], kOldCoordinate);
  }
}

TEST_F(MapFile, SaveStoresEachPageAsRunWordsAfterTheSecondPass) {
  Put(Bytes(12, 0));
  ASSERT_TRUE(map_.Load().ok());
  map_.pages.resize(2);
  for (int i = 0; i < kLightmapPageTexels; ++i) {
    // The first row is one colour and the rest cycles through 0, 1 and 2, so no two neighbours
    // there are equal and every run has length 1. Page 0 stays as resize made it, which covers the
    // opposite case of long runs.
    map_.pages[1].texels[i] = i < kLightmapPageSide ? 0x123456u : static_cast<std::uint32_t>(i % 3);
  }
  map_.pageCount = 2;
  ASSERT_TRUE(map_.Save().ok());

  Bytes written = Written();
  // The body of an empty map is its three counts, so the lightmap block starts at byte 12 with the
  // page count.
  std::size_t at = 12;
  ASSERT_EQ(IntAt(written, at), 2);
  at += 4;
  for (std::size_t p = 0; p < 2; ++p) {
    std::int32_t runs = IntAt(written, at);
    at += 4;
    if (p == 0) {
      EXPECT_EQ(runs, 66);
    }
    std::vector<std::uint32_t> texels;
    for (std::int32_t r = 0; r < runs; ++r, at += 4) {
      auto word = static_cast<std::uint32_t>(IntAt(written, at));
      // A run word holds the length in its top 8 bits and the colour in the low 24, so a run
      // covers at most 255 texels. For example, 0x02000001 stands for two texels of colour 1.
      texels.insert(texels.end(), word >> 24, word & 0xFFFFFF);
    }
    // Has to hold before the loop below, which uses the decoded length to index the page's texels.
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kLightmapPageTexels));
    for (std::size_t i = 0; i < texels.size(); ++i) {
      ASSERT_EQ(texels[i], map_.pages[p].texels[i]) << "page " << p << " texel " << i;
    }
  }
  // Each page's runs move the position on, so ending at the file size shows that nothing follows
  // the last page.
  EXPECT_EQ(at, written.size());
}

// Pages encoded elsewhere, in any order and on other threads, are written as the save
// encodes them itself.
TEST_F(MapFile, PagesEncodedByTheCallerAreWrittenInPageOrder) {
  Put(Bytes(12, 0));
  ASSERT_TRUE(map_.Load().ok());
  map_.pages.resize(5);
  for (std::size_t p = 0; p < map_.pages.size(); ++p) {
    for (int i = 0; i < kLightmapPageTexels; ++i) {
      // The pattern differs from page to page, so swapped pages would show: page 0 alternates 0
      // and 1 in blocks of 7 texels, page 3 cycles through 0 to 4 in blocks of 10.
      map_.pages[p].texels[i] =
          static_cast<std::uint32_t>((static_cast<std::size_t>(i) / (7 + p)) % (p + 2));
    }
  }
  map_.pageCount = 4;  // the last page is not stored
  ASSERT_TRUE(map_.Save().ok());
  const Bytes alone = Written();

  std::vector<std::size_t> asked;
  // Starts one thread per page, last page first, and joins them all before returning, since a
  // std::thread destroyed while joinable ends the program. The indices are recorded on the calling
  // thread, so the list needs no lock.
  ASSERT_TRUE(map_.Save([&](std::size_t count, const std::function<void(std::size_t)>& encode) {
                    std::vector<std::thread> threads;
                    for (std::size_t p = count; p-- > 0;) {
                      asked.push_back(p);
                      threads.emplace_back(encode, p);
                    }
                    for (std::thread& thread : threads) thread.join();
                  })
                  .ok());
  // The count handed over is pageCount, 4, and not the five pages in the vector, so index 4 is
  // never asked for.
  EXPECT_EQ(asked, (std::vector<std::size_t>{3, 2, 1, 0}));
  EXPECT_EQ(Written(), alone);
}

// Byte offsets in the small maps of the bad-map cases.
constexpr std::size_t kLightCountOfEmptyMap = 4;
constexpr std::size_t kObjectCountOfEmptyMap = 8;
constexpr std::size_t kEntryCount = mapbuild::kFirstAreaEntryCountOffset;  // n of area 1
// With n = 0 one 8-byte entry is still stored, hence the 8. With n at byte 148, m is at 160, k at
// 164, h at 168 and the first group record at 172.
constexpr std::size_t kWordCount = kEntryCount + 4 + 8;                    // m when n = 0
constexpr std::size_t kPartCount = kWordCount + 4;                         // k when m = 0
constexpr std::size_t kGroupCount = kPartCount + 4;                        // h when k = 0
constexpr std::size_t kFirstGroup = kGroupCount + 4;
// The three counts take 12 bytes and set A follows the object's record. Its face count comes
// another 4 + 4 * 40 bytes on, as OneObject gives it four vertices.
constexpr std::size_t kFirstObjectSetA = 12 + kMapObjectSize;  // in a map of one object

Bytes OneArea() {
  mapbuild::Map map;
  map.areas.emplace_back();
  return mapbuild::WriteMap(map);
}

Bytes OneGroup() {
  mapbuild::Map map;
  map.areas.emplace_back().groups.emplace_back();
  return mapbuild::WriteMap(map);
}

Bytes OneObject() {
  mapbuild::Map map;
  AddSquare(map.objects.emplace_back().setA, 0, 1);
  return mapbuild::WriteMap(map);
}

Bytes FaceBeyondItsVertices() {
  mapbuild::Map map;
  AddSquare(map.areas.emplace_back().ownSet, 0, 1);
  // The square has vertices 0 to 3, so index 4 is the smallest one out of range.
  map.areas[0].ownSet.faces[0].corners[3] = 4;
  return mapbuild::WriteMap(map);
}

struct BadMap {
  // The message only has to contain the text in says; the name labels the case in a failure.
  const char* name;
  Bytes bytes;
  const char* says;
};

TEST_F(MapFile, BadMapsFailWithOneLineAndAreNeverWritten) {
  const Bytes empty(12, 0);
  // Limits are probed with the first value above them, such as 201 areas. A count within its limit
  // can still claim too much: 256 parts pass the limit but need 256 * 496 = 126976 bytes. The
  // 268435456 vertices would take over 10 GB at 40 bytes each, a size that no longer fits in 32
  // bits.
  const BadMap cases[] = {
      {"no bytes", {}, "ends early"},
      {"no object count", Bytes(8, 0), "ends early: 4 bytes wanted at byte 8, 0 left"},
      {"negative area count", Patched(empty, 0, -1), "area count is negative"},
      {"too many areas", Patched(empty, 0, 201), "area count 201 exceeds the limit of 200"},
      {"negative n", Patched(OneArea(), kEntryCount, -1), "entry count is negative"},
      {"n over 99", Patched(OneArea(), kEntryCount, 100), "entry count 100 exceeds"},
      {"m over 106", Patched(OneArea(), kWordCount, 107), "word count 107 exceeds"},
      {"k over 256", Patched(OneArea(), kPartCount, 257), "part count 257 exceeds"},
      {"h over 256", Patched(OneArea(), kGroupCount, 257), "group count 257 exceeds"},
      {"k beyond the file", Patched(OneArea(), kPartCount, 256), "part count 256 claims more"},
      {"h beyond the file", Patched(OneArea(), kGroupCount, 3), "group count 3 claims more"},
      {"lights beyond the file", Patched(empty, kLightCountOfEmptyMap, 0x7FFFFFFF),
       "light count 2147483647 claims more"},
      {"objects beyond the file", Patched(empty, kObjectCountOfEmptyMap, 1000000000),
       "object count 1000000000 claims more"},
      {"vertices beyond the file", Patched(OneObject(), kFirstObjectSetA, 0x10000000),
       "object 1 set A: vertex count 268435456 claims more"},
      {"negative faces", Patched(OneObject(), kFirstObjectSetA + 4 + 4 * 40, -3),
       "face count is negative"},
      {"further sets beyond the file",
       Patched(OneGroup(), kFirstGroup + kAreaGroupFurtherSetCount, 0x7FFFFFFF),
       "group 1: further set count 2147483647 claims more"},
      {"negative further sets", Patched(OneGroup(), kFirstGroup + kAreaGroupFurtherSetCount, -5),
       "further set count is negative"},
      {"lit face beyond its vertices", FaceBeyondItsVertices(), "face 0 uses vertex 4 of 4"},
  };
  for (const BadMap& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Put(c.bytes);
    // The same MapData goes through all the cases, so a Load also has to cope with what the failed
    // one before it left behind.
    Status status = map_.Load();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find(path), std::string::npos) << status.message();
    EXPECT_NE(status.message().find(c.says), std::string::npos) << status.message();
    EXPECT_EQ(status.message().find('\n'), std::string::npos);
    EXPECT_TRUE(map_.areas.empty() && map_.objects.empty() && map_.polygonCount == 0);
    // After a failed Load there is no map to write. Save has to refuse and leave the file's bytes
    // as they were, or a damaged map would be replaced by an empty one.
    EXPECT_FALSE(map_.Save().ok());
    EXPECT_EQ(Written(), c.bytes);
  }
}

TEST_F(MapFile, EveryTruncationOfAMapFails) {
  mapbuild::Map map = FullMap();
  map.areas.resize(1);
  map.objects.resize(1);
  // With the old lightmap block gone, the file ends with the last polygon set, so every cut
  // removes bytes that Load needs.
  map.trailer.clear();
  const Bytes whole = mapbuild::WriteMap(map);
  const std::string path = Put(whole);
  // The whole map has to load first, or the failures below would prove nothing about the cuts.
  ASSERT_TRUE(map_.Load().ok());
  // Every field and record is a whole number of 4-byte words: cutting at each word
  // boundary and one byte before it ends the file in and after every read.
  for (std::size_t size = whole.size(); size-- > 0;) {
    if (size % 4 != 0 && size % 4 != 3) continue;
    std::filesystem::resize_file(path, size);
    Status status = map_.Load();
    ASSERT_FALSE(status.ok()) << "cut at " << size;
    ASSERT_NE(status.message().find(path), std::string::npos) << status.message();
  }
}

TEST_F(MapFile, MapThatCannotBeOpenedFailsNamingIt) {
  std::filesystem::create_directories(dir_.path() / "folder.mp1");
  // Covers the text that a failed path lookup leaves behind, a missing file and a folder named
  // like a map. Save must fail as well and, as checked below, create neither of the missing files.
  for (std::string name : {std::string("FILE NOT FOUND"), (dir_.path() / "none.mp1").string(),
                           (dir_.path() / "folder.mp1").string()}) {
    map_.SetFileName(name.c_str());
    Status status = map_.Load();
    ASSERT_FALSE(status.ok()) << name;
    EXPECT_NE(status.message().find(name), std::string::npos) << status.message();
    EXPECT_FALSE(map_.Save().ok());
  }
  EXPECT_FALSE(std::filesystem::exists("FILE NOT FOUND"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "none.mp1"));
}

TEST(TextureColours, ReadAtMost300ColoursFromTheFile) {
  ScratchDir dir;
  std::vector<float> colours(400 * 3);
  // Each float is its own index divided by 1000, so a value tells where it came from. Colour 299
  // starts at float 897, hence 0.897.
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<float>(i) / 1000;
  const auto file = (dir.path() / "radhelp.rad").string();
  const struct {
    std::size_t bytes;
    float lastColourRed;  // colour 299
  } cases[] = {{24, 0.0f}, {3600, 0.897f}, {4800, 0.897f}};
  // 24 bytes hold two colours, 3600 exactly 300 and 4800 hold 400, of which the last 100 are
  // ignored. Each case uses a new MapData, so colours missing from the short file cannot be left
  // over from another case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(colours.data());
    ASSERT_TRUE(mapbuild::WriteBytes(Bytes(raw, raw + c.bytes), file).ok());
    MapData map;
    map.SetColourFileName(file.c_str());
    ASSERT_TRUE(map.LoadTextureColours().ok());
    EXPECT_EQ(map.textureColours[1][2], 0.005f);
    EXPECT_EQ(map.textureColours[2][0], c.bytes > 24 ? 0.006f : 0.0f);
    EXPECT_EQ(map.textureColours[299][0], c.lastColourRed);
  }
}

TEST(TextureColours, MissingFileIsAnErrorNamingIt) {
  MapData map;
  map.SetColourFileName("FILE NOT FOUND");
  Status status = map.LoadTextureColours();
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("FILE NOT FOUND"), std::string::npos);
}

}  // namespace
