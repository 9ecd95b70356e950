#pragma once

// Builds .mp1 maps in memory and writes them, for tests and the demo data tree.
// The in-memory sets are the map's own PolygonSet records; the writer lays them
// out exactly as the engine's map file does, independently of MapData::Save.
//
//   mapbuild::Map map;
//   mapbuild::Area& room = map.areas.emplace_back();
//   mapbuild::AddQuad(room.ownSet, {0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, 1);
//   map.lights.push_back(mapbuild::PointLight({10, 10, 50}, {1, 1, 1}, 1.0f));
//   std::vector<std::uint8_t> bytes = mapbuild::WriteMap(map);

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "baker/map/map_data.h"
#include "common/status.h"

namespace mapbuild {

struct Point {
  float x = 0, y = 0, z = 0;
};

// --- Polygon sets -------------------------------------------------------------
// A face is lit from the side where its corners run counter-clockwise.

// Adds a vertex at p (working fields 0) and returns its index.
std::uint16_t AddVertex(baker::PolygonSet& set, Point p);
// Adds a face over existing vertices: three or four corner indices.
common::MapFace& AddFace(baker::PolygonSet& set, std::initializer_list<std::uint16_t> corners,
                         std::int16_t texture, std::uint16_t flags = 0);
// Adds four new vertices and the four-corner face a, b, c, d.
common::MapFace& AddQuad(baker::PolygonSet& set, Point a, Point b, Point c, Point d,
                         std::int16_t texture, std::uint16_t flags = 0);
// Adds three new vertices and the three-corner face a, b, c.
common::MapFace& AddTriangle(baker::PolygonSet& set, Point a, Point b, Point c,
                             std::int16_t texture, std::uint16_t flags = 0);
// Adds the rectangle origin, origin + across, origin + across + up, origin + up as
// a grid of tiles no longer than tileSize along either edge (lit side as AddQuad).
void AddTiledQuad(baker::PolygonSet& set, Point origin, Point across, Point up, float tileSize,
                  std::int16_t texture, std::uint16_t flags = 0);
// Adds the six sides of the box between low and high, lit from outside, as tiles.
void AddBox(baker::PolygonSet& set, Point low, Point high, float tileSize, std::int16_t texture,
            std::uint16_t flags = 0);
// Adds the six sides of the box between low and high, lit from inside (a room).
void AddRoom(baker::PolygonSet& set, Point low, Point high, float tileSize, std::int16_t texture,
             std::uint16_t flags = 0);

// --- Lights --------------------------------------------------------------------
// Positions are world positions; the file's units (tenths, z mirrored) are applied.

baker::MapLight PointLight(Point position, Point colour, float intensity);
baker::MapLight DirectedLight(Point position, Point direction, Point colour, float intensity);

// --- Maps ----------------------------------------------------------------------

struct Group {
  baker::PolygonSet baseSet;                   // unlit
  std::vector<baker::PolygonSet> furtherSets;  // lit
};

struct Area {
  baker::PolygonSet ownSet;              // lit
  std::vector<baker::PolygonSet> parts;  // one lit set per area part
  std::vector<Group> groups;
  std::int32_t entryCount = 0;  // n of the first-pass block, 0-99
  std::int32_t wordCount = 0;   // m, 0-106
};

struct Object {
  baker::PolygonSet setA;  // lit
  baker::PolygonSet setB;  // lit
  baker::PolygonSet setC;  // unlit
};

struct Map {
  std::vector<Area> areas;
  std::vector<baker::MapLight> lights;
  std::vector<Object> objects;
  // Bytes the baker does not interpret (record fields, the 12 spare bytes of each
  // set header, the word at 452 of a group) are 0 when filler is 0; otherwise
  // they carry a pattern derived from filler and their file offset.
  std::uint32_t filler = 0;
  // Words after the second pass, such as the lightmap block of an earlier bake.
  std::vector<std::uint32_t> trailer;
};

// The map file's bytes.
std::vector<std::uint8_t> WriteMap(const Map& map);
// Writes the map file to a system path, through a temporary file.
common::Status WriteMapFile(const Map& map, const std::string& path);
// Writes any bytes to a system path, through a temporary file.
common::Status WriteBytes(const std::vector<std::uint8_t>& bytes, const std::string& path);

// Faces of the lit sets, in the order the baker visits them.
std::int32_t LitFaceCount(const Map& map);

// Offset of the first area's count n (after the area count and the six fixed fields).
constexpr std::size_t kFirstAreaEntryCountOffset = 4 + baker::kAreaFixedFieldsSize;

// --- The demo map ----------------------------------------------------------------

// A few rooms with pillars, crates and lights of both kinds; some thousands of lit
// faces. Uses every kind of polygon set.
Map DemoMap();
// 300 texture colours, three floats each, as "radhelp.rad" holds them.
std::vector<float> DemoTextureColours();

// --- Maps of any size ----------------------------------------------------------------

// rooms rooms of 320 x 320 x 160 units in a square grid, each with tiled walls, floor
// and ceiling, two pillars and a crate with a lid (about 190 lit faces and 10,000
// lumels a room), and lights lights spread over the rooms, mostly point lights. The
// same seed builds the same map.
Map RoomsMap(int rooms, int lights, std::uint32_t seed = 1);
// The rooms map is built with z up; the game's maps stand on y. A quarter turn
// about x, (x, y, z) to (x, z, -y), of the vertices and of the lights' world places
// and directions stands it on y, each face still lit from inside its room.
void StandOnY(Map& map);

// A level of rooms rooms in a square grid, each 300, 400 or 500 units wide and deep
// and 200 high, tiled in tiles of 100 units and lit from inside, with a door to each
// neighbour (its frame through the 20 units between the rooms), one or two pillars, a
// table and four to six crates, and one point light. The default is the level the
// benchmarks bake: about 50,000 lit faces, 4 million lumels and 344 lights.
Map LevelMap(int rooms = 344, std::uint32_t seed = 1);

}  // namespace mapbuild
