#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "baker/map/lightmap_page.h"
#include "common/engine_records.h"
#include "common/large_block.h"
#include "common/status.h"

namespace baker {

// Limits of the map data model, checked where a map is read.
constexpr int kMaxAreas = 200;
constexpr int kMaxAreaEntries = 99;  // n of an area's first-pass block
constexpr int kMaxAreaWords = 106;   // m
constexpr int kMaxAreaParts = 256;   // k
constexpr int kMaxAreaGroups = 256;  // h
constexpr int kTextureColourCount = 300;
constexpr int kMaxLightmapPages = 400;

constexpr int kAreaFixedFieldsSize = 144;  // the six fixed fields of an area block
constexpr int kAreaPartSize = 496;
constexpr int kAreaGroupSize = 456;
constexpr int kMapObjectSize = 832;
constexpr int kSetHeaderSize = 20;

// Offsets of the embedded polygon-set headers and counts inside the records.
constexpr int kAreaPartSetHeader = 476;
constexpr int kAreaGroupBaseSetHeader = 428;
constexpr int kAreaGroupFurtherSetCount = 448;
constexpr int kMapObjectSetHeaderA = 756;
constexpr int kMapObjectSetHeaderB = 776;
constexpr int kMapObjectSetHeaderC = 796;

struct MapLight {
  std::uint32_t unused0;
  std::uint32_t kindBits;  // bit 0: directed term, bit 1: point term
  std::uint32_t unused8;
  std::uint32_t unused12;
  float position[3];  // units of 10 world units, z mirrored
  float direction[3];
  float colour[3];
  float directedIntensity;
  float pointIntensity;
};
static_assert(sizeof(MapLight) == 60);

// Vertices and faces of one polygon set; a set with a count of 0 has no array.
struct PolygonSet {
  std::vector<common::MapVertex> vertices;
  std::vector<common::MapFace> faces;
};

struct AreaPart {
  std::array<std::uint8_t, kAreaPartSize> record{};  // as in the file
  PolygonSet set;
};

struct AreaGroup {
  std::array<std::uint8_t, kAreaGroupSize> record{};  // as in the file
  PolygonSet baseSet;                                 // unlit
  std::vector<PolygonSet> furtherSets;                // lit; their count is the u32 at offset 448
};

struct MapArea {
  std::array<std::uint8_t, kAreaFixedFieldsSize> fixedFields{};
  std::int32_t entryCount = 0;                          // n
  std::vector<std::array<std::uint8_t, 8>> entries8;    // n + 1 entries
  std::vector<std::array<std::uint8_t, 64>> entries64;  // n entries
  std::vector<std::array<std::uint8_t, 4>> entries4;    // n entries
  std::vector<std::array<std::uint8_t, 4>> words;       // m entries
  PolygonSet ownSet;
  std::vector<AreaPart> parts;
  std::vector<AreaGroup> groups;
};

struct MapObject {
  std::array<std::uint8_t, kMapObjectSize> record{};  // as in the file
  PolygonSet setA;                                    // lit
  PolygonSet setB;                                    // lit
  PolygonSet setC;                                    // unlit
};

// The whole map in memory, and the texture colours. The program owns one and hands it
// to the stages of the bake.
class MapData {
 public:
  virtual ~MapData() = default;

  void SetFileName(const char* path);
  // Reads the map named by SetFileName; a map that cannot be opened, ends early
  // or breaks a limit of the data model fails with one line naming the file and
  // leaves MapData empty. Anything after the second pass is not read.
  common::Status Load();
  // Runs encode(page) for every page number below count, on any threads, and
  // returns when all are done.
  using ForEachPage =
      std::function<void(std::size_t count, const std::function<void(std::size_t page)>& encode)>;
  // Writes the map back to its name, through a temporary file, with the vertex
  // working fields as 0.0 and the pages run-length encoded. Refuses to write after
  // a failed Load. forEachPage, when given, encodes the pages (on every core, say)
  // before any is written; the file is the same either way.
  common::Status Save(const ForEachPage& forEachPage = {});
  void SetColourFileName(const char* path);
  // Reads the colour file into textureColours (at most 300 colours) and
  // textureColourCount.
  common::Status LoadTextureColours();
  // Fails, naming the colour file, when it holds no colour for a texture (0-299)
  // that a lit face uses, or a colour that is not finite or is negative.
  common::Status CheckTextureColours();

  // Visits the faces of the lit polygon sets in baking order:
  // visit(PolygonSet& set, MapFace& face).
  template <typename Visit>
  void ForEachLitFace(Visit&& visit);

  char fileName[256] = {};
  char colourFileName[256] = {};
  float textureColours[kTextureColourCount][3] = {};
  std::int32_t textureColourCount = 0;  // whole colours the colour file holds
  std::vector<std::unique_ptr<MapArea>> areas;
  std::vector<MapLight> lights;
  std::vector<MapObject> objects;
  std::int32_t polygonCount = 0;  // faces of lit sets
  // Bytes of the file that Load read: everything up to the end of the second pass.
  // The lightmap block of a map baked before follows them.
  std::int64_t bodyBytes = 0;
  std::int32_t pageCount = 0;
  // Filled by the baker, at most kMaxLightmapPages; on large pages, as a full map
  // holds megabytes of them.
  common::LargeVector<LightmapPage> pages;

 private:
  void Clear();
  bool loadFailed_ = false;
};

// Reads the lightmap block that follows the second pass of the file map was loaded
// from into map.pages and map.pageCount. A file that ends with the second pass has
// no block (a map never baked): baked becomes false and the map keeps no pages. A
// block that is cut short, breaks a limit (400 pages, 16384 runs a page), holds runs
// that do not fill their page exactly, or is followed by more bytes fails with one
// line naming the file.
common::Status ReadLightmapBlock(MapData& map, bool& baked);

template <typename Visit>
void MapData::ForEachLitFace(Visit&& visit) {
  auto visitSet = [&visit](PolygonSet& set) {
    for (common::MapFace& face : set.faces) visit(set, face);
  };
  for (auto& area : areas) {
    visitSet(area->ownSet);
    for (AreaPart& part : area->parts) visitSet(part.set);
    for (AreaGroup& group : area->groups) {
      for (PolygonSet& set : group.furtherSets) visitSet(set);
    }
  }
  for (MapObject& object : objects) {
    visitSet(object.setA);
    visitSet(object.setB);
  }
}

}  // namespace baker
