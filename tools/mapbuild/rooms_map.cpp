#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/mapbuild/map_builder.h"

using baker::kMaxAreas;

namespace mapbuild {

namespace {

constexpr float kRoomSide = 320;
constexpr float kRoomHeight = 160;
constexpr float kRoomGap = 40;
constexpr float kShellTile = 64;
constexpr float kPropTile = 32;

// A small deterministic generator, so that every run builds the same map.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  // A value in [low, high).
  float Between(float low, float high) {
    state_ = state_ * 1664525u + 1013904223u;
    return low + (high - low) * static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  std::uint32_t state_;
};

// Texture numbers 1-6: floor, walls, ceiling, pillars, crates, lids.
void AddRoomTo(Map& map, Area& area, float x0, float y0, Dice& dice) {
  const float x1 = x0 + kRoomSide;
  const float y1 = y0 + kRoomSide;
  // Floor, ceiling and walls, each lit from inside (across x up points into the
  // room, as AddRoom lays them), walls as area parts.
  AddTiledQuad(area.ownSet, {x0, y0, 0}, {kRoomSide, 0, 0}, {0, kRoomSide, 0}, kShellTile, 1);
  AddTiledQuad(area.ownSet, {x0, y0, kRoomHeight}, {0, kRoomSide, 0}, {kRoomSide, 0, 0}, kShellTile,
               3);
  AddTiledQuad(area.parts.emplace_back(), {x0, y0, 0}, {0, kRoomSide, 0}, {0, 0, kRoomHeight},
               kShellTile, 2);
  AddTiledQuad(area.parts.emplace_back(), {x1, y0, 0}, {0, 0, kRoomHeight}, {0, kRoomSide, 0},
               kShellTile, 2);
  AddTiledQuad(area.parts.emplace_back(), {x0, y0, 0}, {0, 0, kRoomHeight}, {kRoomSide, 0, 0},
               kShellTile, 2);
  AddTiledQuad(area.parts.emplace_back(), {x0, y1, 0}, {kRoomSide, 0, 0}, {0, 0, kRoomHeight},
               kShellTile, 2);

  // Two pillars from floor to ceiling and a crate with a pyramid lid, at places that
  // differ from room to room.
  Group& pillars = area.groups.emplace_back();
  for (int i = 0; i < 2; ++i) {
    float px = x0 + dice.Between(40, kRoomSide - 70);
    float py = y0 + (i == 0 ? dice.Between(30, 120) : dice.Between(170, kRoomSide - 60));
    AddBox(pillars.furtherSets.emplace_back(), {px, py, 0}, {px + 30, py + 30, kRoomHeight},
           kPropTile, 4);
  }
  Object& crate = map.objects.emplace_back();
  float cx = x0 + dice.Between(30, kRoomSide - 90);
  float cy = y0 + dice.Between(30, kRoomSide - 70);
  AddBox(crate.setA, {cx, cy, 0}, {cx + 60, cy + 40, 70}, kPropTile, 5);
  Point apex{cx + 30, cy + 20, 90};
  Point a{cx, cy, 70}, b{cx + 60, cy, 70}, c{cx + 60, cy + 40, 70}, d{cx, cy + 40, 70};
  AddTriangle(crate.setB, a, b, apex, 6);
  AddTriangle(crate.setB, b, c, apex, 6);
  AddTriangle(crate.setB, c, d, apex, 6);
  AddTriangle(crate.setB, d, a, apex, 6);
}

// A quarter turn about x, (x, y, z) to (x, z, -y): the height becomes y, and the
// corners keep their turn, so each face stays lit from inside its room.
void Stand(baker::PolygonSet& set) {
  for (common::MapVertex& v : set.vertices) {
    const float y = v.position[1];
    v.position[1] = v.position[2];
    v.position[2] = -y;
  }
}

}  // namespace

Map RoomsMap(int rooms, int lights, std::uint32_t seed) {
  Map map;
  Dice dice(seed);
  rooms = std::max(rooms, 1);
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(rooms))));
  // A map holds at most kMaxAreas areas: beyond that, neighbouring rooms share one.
  const int roomsPerArea = (rooms + kMaxAreas - 1) / kMaxAreas;
  for (int r = 0; r < rooms; ++r) {
    float x0 = static_cast<float>(r % columns) * (kRoomSide + kRoomGap);
    float y0 = static_cast<float>(r / columns) * (kRoomSide + kRoomGap);
    if (r % roomsPerArea == 0) map.areas.emplace_back();
    AddRoomTo(map, map.areas.back(), x0, y0, dice);
  }
  for (int i = 0; i < lights; ++i) {
    // Spread over the rooms in turn, each somewhere below the ceiling.
    int r = static_cast<int>(static_cast<long long>(i) * rooms / std::max(lights, 1));
    float x0 = static_cast<float>(r % columns) * (kRoomSide + kRoomGap);
    float y0 = static_cast<float>(r / columns) * (kRoomSide + kRoomGap);
    Point at{x0 + dice.Between(20, kRoomSide - 20), y0 + dice.Between(20, kRoomSide - 20),
             dice.Between(90, kRoomHeight - 10)};
    Point colour{dice.Between(0.6f, 1.0f), dice.Between(0.6f, 1.0f), dice.Between(0.6f, 1.0f)};
    if (i % 4 == 3) {
      Point down{dice.Between(-0.5f, 0.5f), dice.Between(-0.5f, 0.5f), -1};
      map.lights.push_back(DirectedLight(at, down, colour, 6));
    } else {
      map.lights.push_back(PointLight(at, colour, dice.Between(15, 40)));
    }
  }
  return map;
}

void StandOnY(Map& map) {
  for (Area& area : map.areas) {
    Stand(area.ownSet);
    for (baker::PolygonSet& part : area.parts) Stand(part);
    for (Group& group : area.groups) {
      Stand(group.baseSet);
      for (baker::PolygonSet& further : group.furtherSets) Stand(further);
    }
  }
  for (Object& object : map.objects) {
    for (baker::PolygonSet* set : {&object.setA, &object.setB, &object.setC}) Stand(*set);
  }
  // The file holds lights with z mirrored: world (x, y, z) is (x, y, -z) there, so
  // the turned world (x, z, -y) is (x, -z, y) of the file's values.
  for (baker::MapLight& light : map.lights) {
    for (float* v : {light.position, light.direction}) {
      const float y = v[1];
      v[1] = -v[2];
      v[2] = y;
    }
  }
}

}  // namespace mapbuild
