#include <cmath>
#include <cstddef>
#include <iterator>

#include "tools/mapbuild/map_builder.h"

using baker::kTextureColourCount;
using baker::MapLight;

namespace mapbuild {

namespace {

// Texture numbers of the demo map.
constexpr std::int16_t kFloor = 1;
constexpr std::int16_t kWall = 2;
constexpr std::int16_t kCeiling = 3;
constexpr std::int16_t kPillar = 4;
constexpr std::int16_t kCrate = 5;
constexpr std::int16_t kLid = 6;
constexpr std::int16_t kTrim = 7;

constexpr std::uint16_t kNoShadows = 0x20;

constexpr int kRoomCount = 12;
constexpr float kRoomSize = 400;    // along x and z
constexpr float kRoomHeight = 160;  // along y, which points up
constexpr float kRoomGap = 40;
constexpr float kTile = 20;

// One room: floor and ceiling in the area's own set, each wall an area part, the
// pillars as further sets of a group whose base set is an unlit skirting.
Area Room(float x0) {
  const float z0 = 0;
  const float x1 = x0 + kRoomSize;
  const float z1 = z0 + kRoomSize;
  const float h = kRoomHeight;
  Area area;
  area.entryCount = 3;
  area.wordCount = 5;

  // Floor lit from above, ceiling from below; the ceiling casts no shadows on itself.
  AddTiledQuad(area.ownSet, {x0, 0, z0}, {0, 0, kRoomSize}, {kRoomSize, 0, 0}, kTile, kFloor);
  AddTiledQuad(area.ownSet, {x0, h, z0}, {kRoomSize, 0, 0}, {0, 0, kRoomSize}, kTile, kCeiling,
               kNoShadows);

  // The four walls, lit from inside.
  AddTiledQuad(area.parts.emplace_back(), {x0, 0, z0}, {0, h, 0}, {0, 0, kRoomSize}, kTile, kWall);
  AddTiledQuad(area.parts.emplace_back(), {x1, 0, z0}, {0, 0, kRoomSize}, {0, h, 0}, kTile, kWall);
  AddTiledQuad(area.parts.emplace_back(), {x0, 0, z0}, {kRoomSize, 0, 0}, {0, h, 0}, kTile, kWall);
  AddTiledQuad(area.parts.emplace_back(), {x0, 0, z1}, {0, h, 0}, {kRoomSize, 0, 0}, kTile, kWall);

  Group& pillars = area.groups.emplace_back();
  AddTiledQuad(pillars.baseSet, {x0, 0, z0 + 1}, {kRoomSize, 0, 0}, {0, 8, 0}, kRoomSize, kTrim);
  const float inset = 110;
  const float side = 30;
  for (float px : {x0 + inset, x1 - inset - side}) {
    for (float pz : {z0 + inset, z1 - inset - side}) {
      AddBox(pillars.furtherSets.emplace_back(), {px, 0, pz}, {px + side, h, pz + side}, kTile,
             kPillar);
    }
  }
  // A group without further sets.
  AddTriangle(area.groups.emplace_back().baseSet, {x0 + 5, 1, z0 + 5}, {x0 + 5, 1, z0 + 25},
              {x0 + 25, 1, z0 + 5}, kTrim);
  return area;
}

// A crate: its body (set A), a pyramid lid of triangles (set B), an unlit label (set C).
Object Crate(float x, float z, float size) {
  Object crate;
  AddBox(crate.setA, {x, 0, z}, {x + size, size, z + size}, 20, kCrate);
  Point apex{x + size / 2, size + 15, z + size / 2};
  Point a{x, size, z}, b{x + size, size, z}, c{x + size, size, z + size}, d{x, size, z + size};
  // Counter-clockwise seen from outside the lid.
  AddTriangle(crate.setB, a, apex, b, kLid);
  AddTriangle(crate.setB, b, apex, c, kLid);
  AddTriangle(crate.setB, c, apex, d, kLid);
  AddTriangle(crate.setB, d, apex, a, kLid);
  AddQuad(crate.setC, {x + 10, 10, z - 0.5f}, {x + 10, size - 10, z - 0.5f},
          {x + size - 10, size - 10, z - 0.5f}, {x + size - 10, 10, z - 0.5f}, kTrim);
  return crate;
}

}  // namespace

Map DemoMap() {
  Map map;
  for (int r = 0; r < kRoomCount; ++r) {
    const float x0 = static_cast<float>(r) * (kRoomSize + kRoomGap);
    const float cx = x0 + kRoomSize / 2;
    const float cz = kRoomSize / 2;
    map.areas.push_back(Room(x0));

    map.objects.push_back(Crate(x0 + 40, 40, 60));
    map.objects.push_back(Crate(x0 + 300, 60, 50));
    map.objects.push_back(Crate(cx - 30, cz + 120, 40));

    // Warm point lights near two corners, a cool spot from the ceiling's centre.
    map.lights.push_back(PointLight({cx - 110, 120, cz - 90}, {1.0f, 0.85f, 0.6f}, 40));
    map.lights.push_back(PointLight({cx + 100, 110, cz + 100}, {0.9f, 0.9f, 1.0f}, 30));
    map.lights.push_back(DirectedLight({cx, 150, cz}, {0, -1, 0}, {0.7f, 0.8f, 1.0f}, 12));
    if (r % 2 == 0) {
      // Both terms: the point term's intensity applies where the spot reaches.
      MapLight both = PointLight({cx + 40, 140, cz - 40}, {1.0f, 0.5f, 0.4f}, 25);
      both.kindBits = 3;
      both.direction[0] = 0.3f;
      both.direction[1] = -1;
      both.directedIntensity = 8;
      map.lights.push_back(both);
    }
  }
  return map;
}

std::vector<float> DemoTextureColours() {
  std::vector<float> colours(kTextureColourCount * 3);
  for (int i = 0; i < kTextureColourCount; ++i) {
    // Muted colours spread over the table; the first few belong to the demo map.
    double t = i * 0.6180339887;
    const auto at = static_cast<std::size_t>(i) * 3;
    colours[at + 0] = static_cast<float>(0.35 + 0.5 * (t - std::floor(t)));
    colours[at + 1] = static_cast<float>(0.35 + 0.5 * ((t * 1.7) - std::floor(t * 1.7)));
    colours[at + 2] = static_cast<float>(0.35 + 0.5 * ((t * 2.3) - std::floor(t * 2.3)));
  }
  const float demo[][3] = {
      {0.5f, 0.5f, 0.5f},     // 0
      {0.62f, 0.5f, 0.38f},   // floor
      {0.75f, 0.72f, 0.66f},  // walls
      {0.85f, 0.85f, 0.85f},  // ceiling
      {0.55f, 0.55f, 0.65f},  // pillars
      {0.66f, 0.48f, 0.26f},  // crates
      {0.5f, 0.3f, 0.2f},     // lids
      {0.3f, 0.3f, 0.3f},     // trim
  };
  for (std::size_t i = 0; i < std::size(demo); ++i) {
    for (std::size_t c = 0; c < 3; ++c) colours[i * 3 + c] = demo[i][c];
  }
  return colours;
}

}  // namespace mapbuild
