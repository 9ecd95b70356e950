// The rooms map and the level map of the benchmarks are lit from inside: every face of
// a room's shell (floor, ceiling, walls) takes the light of its room.

#include <gtest/gtest.h>

#include <memory>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "tests/baker/lighting/bake_fixture.h"
#include "tools/mapbuild/map_builder.h"

using namespace baker;

namespace {

// Bakes the shell of one room alone (its own set and its first wallParts parts), so
// that nothing stands between the light and any of its faces, with the room's light
// turned into a point light bright enough to reach the farthest corner above the cut:
// the middle lumel of every face must be lit.
void ExpectShellFacesTheLight(const mapbuild::Area& room, std::size_t wallParts, MapLight light) {
  MapData map;
  AddArea(map) = room.ownSet;
  for (std::size_t w = 0; w < wallParts; ++w) {
    map.areas.back()->parts.emplace_back().set = room.parts[w];
  }
  light.kindBits = kPointTerm;
  light.pointIntensity = 1000;
  map.lights = {light};

  BakeScene scene;
  (void)CreatePatches(map, scene);
  ASSERT_GT(scene.patches.size(), 20u);
  TransferLight(0, scene);
  for (std::size_t p = 0; p < scene.patches.size(); ++p) {
    const Patch& patch = scene.patches[p];
    EXPECT_EQ(LumelAt(patch, patch.gridWidth / 2, patch.gridHeight / 2).lit, 1)
        << "shell face " << p << " at " << patch.centre.x << ", " << patch.centre.y << ", "
        << patch.centre.z;
  }
}

// One light per room: light r lies in room r, which is area r. The rooms map's walls
// are four parts.
TEST(RoomsMap, EveryShellFaceFacesItsRoomsLight) {
  constexpr int kRooms = 4;
  const mapbuild::Map rooms = mapbuild::RoomsMap(kRooms, kRooms);
  ASSERT_EQ(rooms.areas.size(), static_cast<std::size_t>(kRooms));
  for (std::size_t r = 0; r < kRooms; ++r) {
    SCOPED_TRACE("room " + std::to_string(r));
    ExpectShellFacesTheLight(rooms.areas[r], 4, rooms.lights[r]);
  }
}

// The level map's walls are one part; the door frames, its second, face the doorways.
TEST(LevelMap, EveryShellFaceFacesItsRoomsLight) {
  constexpr int kRooms = 6;
  const mapbuild::Map level = mapbuild::LevelMap(kRooms);
  ASSERT_EQ(level.areas.size(), static_cast<std::size_t>(kRooms));
  ASSERT_EQ(level.lights.size(), static_cast<std::size_t>(kRooms));
  for (std::size_t r = 0; r < kRooms; ++r) {
    SCOPED_TRACE("room " + std::to_string(r));
    ExpectShellFacesTheLight(level.areas[r], 1, level.lights[r]);
  }
}

}  // namespace
