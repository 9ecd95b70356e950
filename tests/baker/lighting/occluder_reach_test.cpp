/*
 * Builds small patches from corner lists and checks which of them MeasureReach gives an axis and a
 * far limit. One tile's reach and corner bounds then go through NearLight and LightNeedsPatch,
 * with lights placed on both sides of each threshold. The far limit is overwritten midway, so the
 * later checks depend on that order.
 */
#include "baker/lighting/occluder_reach.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace baker;

namespace {

Patch MakePatch(std::initializer_list<Vec3> corners) {
  Patch patch;
  Vec3 sum;
  for (Vec3 corner : corners) {
    patch.corners[patch.cornerCount] = corner;
    // The first corner replaces sum instead of being added, so the default value of Vec3 doesn't
    // matter. The list needs at least one corner, as the centre divides by the count: the floor
    // tile sums to (128, 128, 0), giving (32, 32, 0).
    sum = patch.cornerCount++ == 0 ? corner : Add(sum, corner);
  }
  patch.centre = Scale(sum, 1.0f / static_cast<float>(patch.cornerCount));
  return patch;
}

// Which patches the bound covers, and how far from a light their edge planes are sure.
TEST(OccluderReach, PatchesAcrossAnAxisGetAFarLimitThatGrowsWithTheirSize) {
  struct Case {
    std::string name;
    Patch patch;
    int axis;
    float leastLimit;  // 0: no limit to check
    float mostLimit;
  };
  // Axis 0, 1 or 2 is the coordinate all corners share; -1 means the patch is not covered. The
  // sliver is 2000 long but 0.05 wide, and its limit stays far below the floor tile's: the narrow
  // side counts.
  const Case cases[] = {
      {"floor tile", MakePatch({{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}), 2, 10000, 30000},
      {"wall tile", MakePatch({{-3, 0, 0}, {-3, 0, 32}, {-3, 32, 32}, {-3, 32, 0}}), 0, 5000,
       40000},
      {"triangle", MakePatch({{0, 5, 0}, {40, 5, 0}, {0, 5, 40}}), 1, 5000, 60000},
      {"sliver", MakePatch({{0, 0, 7}, {2000, 0, 7}, {2000, 0.05f, 7}, {0, 0.05f, 7}}), 2, 1, 2000},
      {"tilted", MakePatch({{0, 0, 0}, {64, 0, 10}, {64, 64, 10}, {0, 64, 0}}), -1, 0, 0},
      {"crossed", MakePatch({{0, 0, 0}, {64, 64, 0}, {64, 0, 0}, {0, 64, 0}}), -1, 0, 0},
      {"concave", MakePatch({{0, 0, 0}, {64, 0, 0}, {8, 8, 0}, {0, 64, 0}}), -1, 0, 0},
      {"first corners on a line", MakePatch({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {10, 10, 0}}), -1,
       0, 0},
      {"off the grid", MakePatch({{0.001f, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}), -1, 0, 0},
      {"beyond 2^20",
       MakePatch({{2e6f, 0, 0}, {2e6f + 64, 0, 0}, {2e6f + 64, 64, 0}, {2e6f, 64, 0}}), -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PatchTree::Reach reach = MeasureReach(c.patch);
    EXPECT_EQ(reach.axis, c.axis);
    if (c.axis < 0) continue;
    EXPECT_GE(reach.farLimit, c.leastLimit);
    EXPECT_LE(reach.farLimit, c.mostLimit);
  }
}

TEST(OccluderReach, NearFarAndPlaneTests) {
  const Patch tile = MakePatch({{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}});
  PatchTree::Reach reach = MeasureReach(tile);
  ASSERT_EQ(reach.axis, 2);
  const CornerBounds corners = CornerBoundsOf(tile);
  // Near: the box of the corners within kNearReach.
  EXPECT_TRUE(NearLight(corners, MakeLightPlace({64 + 616, 0, 0})));
  // The gap to the box is 618 here and 616 above, so the near reach lies between them.
  EXPECT_FALSE(NearLight(corners, MakeLightPlace({64 + 618, 0, 0})));
  // Far but sure: not needed; beyond the far limit, needed while the plane is in reach.
  reach.farLimit = 5000;
  EXPECT_FALSE(LightNeedsPatch(reach, corners, MakeLightPlace({3000, 0, 100}), false));
  EXPECT_TRUE(LightNeedsPatch(reach, corners, MakeLightPlace({6000, 0, 100}), false));
  // Same x as above, but 602 from the plane instead of 100, which puts the plane out of reach.
  EXPECT_FALSE(LightNeedsPatch(reach, corners, MakeLightPlace({6000, 0, 602}), false));
  EXPECT_TRUE(LightNeedsPatch(reach, corners, MakeLightPlace({6000, 0, 0}), false));
  // A light off the grid needs every patch.
  const LightPlace offGrid = MakeLightPlace({1e-3f, 0, 0});
  EXPECT_TRUE(offGrid.everything);
  EXPECT_TRUE(LightNeedsPatch(reach, corners, offGrid, false));
}

}  // namespace
