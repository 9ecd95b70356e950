#pragma once

#include <memory>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "baker/map/map_data.h"
#include "tools/mapbuild/map_builder.h"

// Small maps filled in memory for the lighting tests.

// Texture 1 has the colour (0.5, 0.4, 0.3): lumels start at (0.3, 0.24, 0.18).
constexpr std::int16_t kWarmTexture = 1;

// A new area of map; returns its own (lit) polygon set.
inline baker::PolygonSet& AddArea(baker::MapData& map) {
  map.areas.push_back(std::make_unique<baker::MapArea>());
  map.textureColours[kWarmTexture][0] = 0.5f;
  map.textureColours[kWarmTexture][1] = 0.4f;
  map.textureColours[kWarmTexture][2] = 0.3f;
  return map.areas.back()->ownSet;
}

// The square (0,0,0), (20,0,0), (20,20,0), (0,20,0): plane normal (0, 0, -1), lit
// from above.
inline common::MapFace& AddSquare(baker::PolygonSet& set, std::uint16_t flags = 0) {
  return mapbuild::AddQuad(set, {0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, kWarmTexture,
                           flags);
}

// A horizontal square of side 2 * half around (x, y) at height z, lit from above.
inline common::MapFace& AddFlatSquare(baker::PolygonSet& set, float x, float y, float z,
                                      float half) {
  return mapbuild::AddQuad(set, {x - half, y - half, z}, {x + half, y - half, z},
                           {x + half, y + half, z}, {x - half, y + half, z}, kWarmTexture);
}

inline baker::BakeLight PointBakeLight(baker::Vec3 position, float intensity = 1.0f) {
  baker::BakeLight light;
  light.kindBits = baker::kPointTerm;
  light.pointIntensity = intensity;
  light.colour = {1.0f, 1.0f, 1.0f};
  light.position = position;
  return light;
}

inline baker::BakeLight DirectedBakeLight(baker::Vec3 position, baker::Vec3 direction,
                                          float intensity = 1.0f) {
  baker::BakeLight light = PointBakeLight(position, 0.0f);
  light.kindBits = baker::kDirectedTerm;
  light.directedIntensity = intensity;
  light.direction = direction;
  return light;
}

// Two rooms of 100 units side by side, 4 units of wall between them (the second room's
// faces lie beyond x = 102), tiled in 50, lit from inside.
inline void AddTwoRoomsBehindAWall(baker::MapData& map) {
  baker::PolygonSet& set = AddArea(map);
  mapbuild::AddRoom(set, {0, 0, 0}, {100, 100, 100}, 50, kWarmTexture);
  mapbuild::AddRoom(set, {104, 0, 0}, {204, 100, 100}, 50, kWarmTexture);
}

inline bool SameColour(const baker::Colour& a, const baker::Colour& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline const baker::Lumel& LumelAt(const baker::Patch& patch, int column, int row) {
  return patch.lumels[static_cast<std::size_t>(row * patch.gridWidth + column)];
}

// Builds the patches of map, replaces the lights by light and transfers it.
inline baker::BakeScene BakeOneLight(baker::MapData& map, const baker::BakeLight& light,
                                     baker::ShadowCulling culling = baker::ShadowCulling::kOn,
                                     int extra = baker::kNoExtra) {
  baker::BakeScene scene;
  (void)baker::CreatePatches(map, scene);
  scene.lights = {light};
  baker::TransferLight(0, scene, culling, extra);
  return scene;
}
