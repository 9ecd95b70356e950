// --extra K: where the sub-samples of a lumel lie, what they see of a shadow edge,
// and that none of them takes light from behind a wall.

#include "baker/lighting/sub_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/baker/lighting/bake_fixture.h"

using namespace baker;

namespace {

struct Point2 {
  double x;
  double y;
};

TEST(SubSamples, AreMovedIntoTheFaceShrunkByTheInset) {
  MapData map;
  PolygonSet& set = AddArea(map);
  AddSquare(set);                                                                 // a = b = 2
  mapbuild::AddTriangle(set, {0, 0, 0}, {20, 0, 0}, {0, 20, 0}, kWarmTexture);    // a = b = 2
  mapbuild::AddQuad(set, {0, 0, 0}, {0.8f, 0, 0}, {0.8f, 20, 0}, {0, 20, 0}, 1);  // a = 0.08
  BakeScene scene;
  (void)CreatePatches(map, scene);
  const FaceFrame square = FaceFrameOf(scene.patches[0]);
  const FaceFrame triangle = FaceFrameOf(scene.patches[1]);
  const FaceFrame narrow = FaceFrameOf(scene.patches[2]);
  const struct {
    const FaceFrame* frame;
    double s, t;
    float x, y;
  } cases[] = {
      {&square, -0.5, -0.5, 0.5f, 0.5f},   // a margin lumel takes the nearest inner point
      {&square, 1.0, 1.25, 10.0f, 12.5f},  // inside: as it is
      {&square, 3.2, 1.0, 19.5f, 10.0f},
      {&square, 2.0, 2.0, 19.5f, 19.5f},
      {&narrow, -1.0, 0.5, 0.4f, 5.0f},  // narrower than twice the inset: its middle
      {&narrow, 1.0, 3.0, 0.4f, 19.5f},
      {&triangle, 0.5, 0.5, 5.0f, 5.0f},
      // Weights (-2, 1.5, 1.5) raised to (0.025, 1.5, 1.5) over 3.025.
      {&triangle, 3.0, 3.0, static_cast<float>(20 * 1.5 / 3.025),
       static_cast<float>(20 * 1.5 / 3.025)},
      // Weights (1.25, -0.25, 0) raised to (1.25, 0.025, 0.025) over 1.3.
      {&triangle, -0.5, 0.0, static_cast<float>(20 * 0.025 / 1.3),
       static_cast<float>(20 * 0.025 / 1.3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << ", " << c.t);
    const Vec3 at = MovedOntoFace(*c.frame, c.s, c.t);
    EXPECT_FLOAT_EQ(at.x, c.x);
    EXPECT_FLOAT_EQ(at.y, c.y);
    EXPECT_EQ(at.z, 0.0f);
  }
  // Lumel (1, 1) sits on corner 0: its four sub-samples of --extra 2 are a quarter
  // lumel off it, or on the inset where that is outside.
  const Vec3 expected[4] = {{0.5f, 0.5f, 0}, {2.5f, 0.5f, 0}, {0.5f, 2.5f, 0}, {2.5f, 2.5f, 0}};
  for (int q = 0; q < 2; ++q) {
    for (int p = 0; p < 2; ++p) {
      const Vec3 at = SubSamplePosition(square, 1, 1, p, q, 2);
      EXPECT_FLOAT_EQ(at.x, expected[q * 2 + p].x);
      EXPECT_FLOAT_EQ(at.y, expected[q * 2 + p].y);
    }
  }
}

// The part of the unit-area square around centre (side 1) where side(point) >= 0,
// for a side that is linear: one clip of the square's polygon by a half-plane.
template <class Side>
double AreaOnSide(Point2 centre, const Side& side) {
  const std::vector<Point2> square = {{centre.x - 0.5, centre.y - 0.5},
                                      {centre.x + 0.5, centre.y - 0.5},
                                      {centre.x + 0.5, centre.y + 0.5},
                                      {centre.x - 0.5, centre.y + 0.5}};
  std::vector<Point2> kept;
  for (std::size_t k = 0; k < square.size(); ++k) {
    const Point2 a = square[k];
    const Point2 b = square[(k + 1) % square.size()];
    const double sa = side(a);
    const double sb = side(b);
    if (sa >= 0) kept.push_back(a);
    if ((sa >= 0) != (sb >= 0)) {
      const double f = sa / (sa - sb);
      kept.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
    }
  }
  double twice = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const Point2 a = kept[k];
    const Point2 b = kept[(k + 1) % kept.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) / 2;
}

// The four extremes of a face's sub-samples box every one of them exactly, as the
// widening of the lumel boxes takes them: faces turned every way, long, narrower than
// the inset, widened, and far from the origin; three corners and a corner that is not
// a number are left to the sample-by-sample walk.
TEST(SubSamples, ExtremesBoxEverySubSampleOfAFaceOfFourCorners) {
  MapData map;
  PolygonSet& set = AddArea(map);
  mapbuild::AddQuad(set, {0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, kWarmTexture);
  mapbuild::AddQuad(set, {31, -7, 3}, {-12.5f, 4, 9}, {-10, 27.25f, -14}, {33, 16, -20},
                    kWarmTexture);
  mapbuild::AddQuad(set, {0, 0, 0}, {0.8f, 0, 0}, {0.8f, 20, 0}, {0, 20, 0}, kWarmTexture);
  mapbuild::AddQuad(set, {0, 0, 5}, {0, 1700, 5}, {-0.3f, 1700, 45}, {-0.3f, 0, 45}, kWarmTexture);
  mapbuild::AddQuad(set, {1e6f + 3, -2e5f, 7}, {1e6f - 40, -2e5f, 7.5f},
                    {1e6f - 40, -2e5f + 33.3f, 9}, {1e6f + 3, -2e5f + 33.3f, 8.5f}, kWarmTexture);
  mapbuild::AddTriangle(set, {0, 0, 0}, {20, 0, 0}, {0, 20, 0}, kWarmTexture);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  mapbuild::AddQuad(set, {nan, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, kWarmTexture);
  BakeScene scene;
  (void)CreatePatches(map, scene);
  ASSERT_EQ(scene.patches.size(), 7u);
  for (std::size_t p = 0; p < scene.patches.size(); ++p) {
    const Patch& patch = scene.patches[p];
    const FaceFrame frame = FaceFrameOf(patch);
    for (const int k : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << "face " << p << ", --extra " << k);
      Vec3 extremes[4];
      const bool found = SubSampleExtremes(frame, patch.gridWidth, patch.gridHeight, k, extremes);
      ASSERT_EQ(found, p < 5);
      if (!found) continue;
      Vec3 lo = extremes[0];
      Vec3 hi = extremes[0];
      for (const Vec3& at : extremes) {
        lo = {std::min(lo.x, at.x), std::min(lo.y, at.y), std::min(lo.z, at.z)};
        hi = {std::max(hi.x, at.x), std::max(hi.y, at.y), std::max(hi.z, at.z)};
      }
      Vec3 walkedLo = extremes[0];
      Vec3 walkedHi = extremes[0];
      ForEachSubSample(frame, patch.gridWidth, patch.gridHeight, k, [&](Vec3 at) {
        walkedLo = {std::min(walkedLo.x, at.x), std::min(walkedLo.y, at.y),
                    std::min(walkedLo.z, at.z)};
        walkedHi = {std::max(walkedHi.x, at.x), std::max(walkedHi.y, at.y),
                    std::max(walkedHi.z, at.z)};
      });
      EXPECT_TRUE(lo.x == walkedLo.x && lo.y == walkedLo.y && lo.z == walkedLo.z);
      EXPECT_TRUE(hi.x == walkedHi.x && hi.y == walkedHi.y && hi.z == walkedHi.z);
    }
  }
}

// A point light over a floor of 200 x 200 units, half of it in the shadow of a plane
// whose straight edge runs slanted across: each lumel's shadowed part under --extra
// 4 is the part of its cell on the shadowed side of the edge's shadow, within the 1/8
// that 4 x 4 point samples can miss and a texel's rounding.
TEST(SubSamples, ShadowEdgeCoversEachLumelByTheAreaOfItsCellBehindTheEdge) {
  const Vec3 light{100, 100, 200};
  constexpr float kHeight = 20;  // of the occluder
  // The occluder's edge, from (60, -400) to (140, 600) at kHeight.
  const Point2 from{60, -400};
  const Point2 to{140, 600};
  const auto bake = [&](bool shadows) {
    MapData map;
    PolygonSet& set = AddArea(map);
    mapbuild::AddQuad(set, {0, 0, 0}, {200, 0, 0}, {200, 200, 0}, {0, 200, 0}, kWarmTexture,
                      shadows ? 0 : kNoShadowsFlag);
    mapbuild::AddQuad(set, {-400, -400, kHeight}, {static_cast<float>(from.x), -400, kHeight},
                      {static_cast<float>(to.x), 600, kHeight}, {-400, 600, kHeight}, kWarmTexture);
    return BakeOneLight(map, PointBakeLight(light, 40), ShadowCulling::kOn, 4);
  };
  const BakeScene shadowed = bake(true);
  const BakeScene open = bake(false);
  const Patch& floor = shadowed.patches[0];
  const Patch& openFloor = open.patches[0];
  ASSERT_EQ(floor.gridWidth, 22);

  // The edge's shadow on the floor, in lumels (10 units), and the side of it that lies
  // below the occluder.
  const double scale = light.z / (light.z - kHeight);
  const auto onFloor = [&](Point2 q) {
    return Point2{(light.x + (q.x - light.x) * scale) / 10,
                  (light.y + (q.y - light.y) * scale) / 10};
  };
  const Point2 a = onFloor(from);
  const Point2 b = onFloor(to);
  const auto shadowSide = [&](Point2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);  // > 0 left of a -> b
  };
  ASSERT_GT(shadowSide({0, 10}), 0);  // the occluder lies towards x = -400

  const float start = 0.3f;  // red of texture 1
  int edgeLumels = 0;
  // The lumels whose cells lie wholly on the face (the others' sub-samples are moved).
  for (int j = 2; j <= 20; ++j) {
    for (int i = 2; i <= 20; ++i) {
      SCOPED_TRACE(testing::Message() << "lumel " << i << ", " << j);
      const double lit = LumelAt(floor, i, j).colour.red - start;
      const double full = LumelAt(openFloor, i, j).colour.red - start;
      ASSERT_GT(full, 0.05);
      const double measured = 1 - lit / full;
      const double exact = AreaOnSide({i - 1.0, j - 1.0}, shadowSide);
      EXPECT_NEAR(measured, exact, 1.0 / 8 + 1.0 / 255);
      if (exact > 0.05 && exact < 0.95) ++edgeLumels;
    }
  }
  EXPECT_GT(edgeLumels, 15);  // the edge crosses the floor
}

// Two rooms side by side, a 4-unit wall between them, a light in one: the margin
// lumels of the dark room's faces lie in the lit room, where one sample at each lumel
// finds light; moved onto their faces, none does.
TEST(SubSamples, NoLightLeaksThroughAWallOfFourUnits) {
  MapData map;
  AddTwoRoomsBehindAWall(map);
  const BakeLight light = PointBakeLight({50, 50, 50}, 20);
  BakeScene unlit;
  (void)CreatePatches(map, unlit);
  const auto darkRoomTakesLight = [&](const BakeScene& scene, bool& litRoomTakesLight) {
    bool dark = false;
    litRoomTakesLight = false;
    for (std::size_t p = 0; p < scene.patches.size(); ++p) {
      const Patch& patch = scene.patches[p];
      for (std::size_t l = 0; l < patch.lumels.size(); ++l) {
        const bool changed = !SameColour(patch.lumels[l].colour, unlit.patches[p].lumels[l].colour);
        (patch.centre.x > 102 ? dark : litRoomTakesLight) |= changed;
      }
    }
    return dark;
  };
  bool litRoom = false;
  for (ShadowCulling culling : {ShadowCulling::kOn, ShadowCulling::kOff}) {
    EXPECT_TRUE(darkRoomTakesLight(BakeOneLight(map, light, culling), litRoom));  // the fault
    for (int extra : {1, 2, 4}) {
      SCOPED_TRACE(extra);
      EXPECT_FALSE(darkRoomTakesLight(BakeOneLight(map, light, culling, extra), litRoom));
      EXPECT_TRUE(litRoom);
    }
  }
}

}  // namespace
