// The rooms map of the benchmarks is lit from inside: every face of a room's shell
// (floor, ceiling, walls) takes the light of its room.

#include <gtest/gtest.h>

#include <memory>

#include "baker/lighting/lighting.h"
#include "tests/baker/lighting/bake_fixture.h"
#include "tools/mapbuild/map_builder.h"

using namespace baker;

namespace {

TEST(RoomsMap, EveryShellFaceFacesItsRoomsLight) {
  // One light per room: light r lies in room r, which is area r.
  constexpr int kRooms = 4;
  const mapbuild::Map rooms = mapbuild::RoomsMap(kRooms, kRooms);
  ASSERT_EQ(rooms.areas.size(), static_cast<std::size_t>(kRooms));
  for (int r = 0; r < kRooms; ++r) {
    SCOPED_TRACE("room " + std::to_string(r));
    // The shell alone, so that nothing stands between the light and any of its faces;
    // a point light bright enough to reach the farthest corner above the cut.
    const mapbuild::Area& room = rooms.areas[static_cast<std::size_t>(r)];
    MapData map;
    AddArea(map) = room.ownSet;
    for (const PolygonSet& wall : room.parts) map.areas.back()->parts.emplace_back().set = wall;
    MapLight light = rooms.lights[static_cast<std::size_t>(r)];
    light.kindBits = kPointTerm;
    light.pointIntensity = 1000;
    map.lights = {light};

    BakeScene scene;
    (void)CreatePatches(map, scene);
    ASSERT_GT(scene.patches.size(), 100u);
    TransferLight(0, scene);
    for (std::size_t p = 0; p < scene.patches.size(); ++p) {
      const Patch& patch = scene.patches[p];
      EXPECT_EQ(LumelAt(patch, patch.gridWidth / 2, patch.gridHeight / 2).lit, 1)
          << "shell face " << p << " at " << patch.centre.x << ", " << patch.centre.y << ", "
          << patch.centre.z;
    }
  }
}

}  // namespace
