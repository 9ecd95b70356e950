#include "baker/lighting/shadow/occluder_reach.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>
#include <string>

using namespace baker;

namespace {

Patch MakePatch(std::initializer_list<Vec3> corners) {
  Patch patch;
  Vec3 sum;
  for (Vec3 corner : corners) {
    patch.corners[patch.cornerCount] = corner;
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
  EXPECT_FALSE(NearLight(corners, MakeLightPlace({64 + 618, 0, 0})));
  // Far but sure: not needed; beyond the far limit, needed while the plane is in reach.
  reach.farLimit = 5000;
  EXPECT_FALSE(LightNeedsPatch(reach, corners, MakeLightPlace({3000, 0, 100}), false));
  EXPECT_TRUE(LightNeedsPatch(reach, corners, MakeLightPlace({6000, 0, 100}), false));
  EXPECT_FALSE(LightNeedsPatch(reach, corners, MakeLightPlace({6000, 0, 602}), false));
  EXPECT_TRUE(LightNeedsPatch(reach, corners, MakeLightPlace({6000, 0, 0}), false));
  // A light off the grid needs every patch.
  const LightPlace offGrid = MakeLightPlace({1e-3f, 0, 0});
  EXPECT_TRUE(offGrid.everything);
  EXPECT_TRUE(LightNeedsPatch(reach, corners, offGrid, false));
}

// The local blocking box must hold every segment the patch blocks, as BlockingBox
// does, wherever rounding decides: segments aimed at the corners, along the edges and
// just beyond them, from lights near the patch, in its plane or a hair off it, and
// out to its far limit.
TEST(OccluderReach, LocalBlockingBoxHoldsEveryBlockedSegment) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
  // Places on the grid: multiples of 1/64.
  auto onGrid = [](float value) { return std::round(value * 64.0f) / 64.0f; };
  int blocked = 0;
  int covered = 0;
  for (int shape = 0; shape < 300; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    const float sizes[] = {0.5f, 10.0f, 40.0f, 300.0f, 1200.0f};
    const float size = sizes[shape % 5];
    const int axis = shape % 3;
    auto place = [&](float along, float across, float plane) {
      float p[3];
      p[axis] = plane;
      p[(axis + 1) % 3] = onGrid(along);
      p[(axis + 2) % 3] = onGrid(across);
      return Vec3{p[0], p[1], p[2]};
    };
    const float plane = onGrid(200.0f * unit(random));
    const float x0 = 300.0f * unit(random);
    const float y0 = 300.0f * unit(random);
    const float w = size * (0.2f + fraction(random));
    const float h = size * (0.2f + fraction(random));
    Patch patch =
        shape % 4 == 3
            ? MakePatch({place(x0, y0, plane), place(x0 + w, y0, plane), place(x0, y0 + h, plane)})
            : MakePatch({place(x0, y0, plane), place(x0 + w, y0, plane),
                         place(x0 + w, y0 + h, plane), place(x0, y0 + h, plane)});
    patch.centre = place(x0 + w / 4, y0 + h / 4, plane);  // inside, on the grid
    const PatchTree::Reach reach = MeasureReach(patch);
    if (reach.axis < 0) continue;  // thin triangles: the bound does not cover them
    ASSERT_EQ(reach.axis, axis);

    for (int at = 0; at < 8; ++at) {
      // Lights around it, in its plane, a grid step off it, and far out.
      float along = x0 + w / 2 + 600.0f * unit(random);
      float across = y0 + h / 2 + 600.0f * unit(random);
      float height = plane + 300.0f * unit(random);
      if (at == 1) height = plane;
      if (at == 2) height = plane + 1.0f / 64.0f;
      if (at == 3) {
        along = x0 + w * fraction(random);
        height = plane + 1.0f / 64.0f * (1.0f + static_cast<float>(shape % 4));
      }
      if (at == 7) along = x0 + 0.9f * reach.farLimit;
      const Vec3 light = place(along, across, onGrid(height));
      const LightPlace lightPlace = MakeLightPlace(light);
      const ShadowPlanes planes = ShadowPlanesOf(patch, light);
      SegmentBox box;
      if (!LocalBlockingBox(patch, reach, lightPlace, box)) continue;
      ++covered;
      for (int aim = 0; aim < 80; ++aim) {
        // A point of the patch, on an edge or just beyond one, and a lumel beyond it.
        float s = 1.2f * fraction(random) - 0.1f;
        float t = 1.2f * fraction(random) - 0.1f;
        if (aim % 3 == 0) s = aim % 2 == 0 ? 0.0f : 1.0f;
        if (aim % 7 == 0) t = aim % 2 == 0 ? 0.0f : 1.0f;
        const Vec3 target =
            Add(patch.corners[0],
                Add(Scale(Sub(patch.corners[1], patch.corners[0]), s),
                    Scale(Sub(patch.corners[patch.cornerCount - 1], patch.corners[0]), t)));
        const Vec3 toTarget = Sub(target, light);
        const float length = Length(toTarget);
        if (!(length > 0.0f) || length > 600.0f) continue;
        float stretch = 1.0f + fraction(random) * (600.0f / length - 1.0f);
        if (aim % 5 == 0) stretch = 1.0f;
        const Vec3 d = Scale(toTarget, stretch);
        if (Dot(d, d) > 360000.0f) continue;
        if (SegmentBlocked(d, planes)) {
          ++blocked;
          ASSERT_TRUE(SegmentMeetsBox(d, box)) << "light " << at << " aim " << aim;
        }
      }
    }
  }
  EXPECT_GT(covered, 1500);
  EXPECT_GT(blocked, 20000);
}

}  // namespace
