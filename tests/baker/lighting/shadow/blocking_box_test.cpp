#include "baker/lighting/shadow/blocking_box.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/baker/lighting/bake_fixture.h"

using namespace baker;

namespace {

// The promise the whole search rests on: whenever SegmentBlocked reports a segment
// blocked by an occluder, the segment meets the occluder's blocking box. Checked for
// occluders of every awkward kind (tilted, twisted, crossed, slivers, collinear first
// corners, huge, tiny, with the light in or next to their plane) and segments aimed
// through their corners, edges and insides, where rounding decides.
TEST(BlockingBox, HoldsEveryBlockedSegment) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
  auto around = [&](float scale) {
    return Vec3{scale * unit(random), scale * unit(random), scale * unit(random)};
  };

  int blocked = 0;
  for (int shape = 0; shape < 400; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    const float scales[] = {0.001f, 1.0f, 40.0f, 300.0f, 5000.0f};
    const float scale = scales[shape % 5];
    Patch occluder;
    occluder.cornerCount = shape % 3 == 0 ? 3 : 4;
    Vec3 origin = around(300.0f);
    Vec3 a = around(scale);
    Vec3 b = around(scale);
    for (int k = 0; k < occluder.cornerCount; ++k) {
      // Mostly flat parallelograms, some twisted, crossed or with corners on a line.
      float i = k == 1 || k == 2 ? 1.0f : 0.0f;
      float j = k >= 2 ? 1.0f : 0.0f;
      occluder.corners[k] = Add(origin, Add(Scale(a, i), Scale(b, j)));
    }
    if (shape % 7 == 1) occluder.corners[3] = Add(occluder.corners[3], around(scale * 0.3f));
    if (shape % 7 == 2) std::swap(occluder.corners[1], occluder.corners[2]);
    if (shape % 7 == 3)
      occluder.corners[2] = Add(occluder.corners[1], Sub(occluder.corners[1], occluder.corners[0]));
    Vec3 sum = occluder.corners[0];
    for (int k = 1; k < occluder.cornerCount; ++k) sum = Add(sum, occluder.corners[k]);
    occluder.centre = Scale(sum, 1.0f / static_cast<float>(occluder.cornerCount));

    for (int place = 0; place < 6; ++place) {
      // Lights anywhere, and lights in the occluder's plane or a hair off it.
      Vec3 light = Add(occluder.centre, around(place < 3 ? 600.0f : 50.0f));
      if (place >= 4) {
        Vec3 inPlane =
            Add(occluder.corners[0],
                Add(Scale(Sub(occluder.corners[1], occluder.corners[0]), 3.0f * unit(random)),
                    Scale(Sub(occluder.corners[2], occluder.corners[0]), 3.0f * unit(random))));
        light = place == 4 ? inPlane : Add(inPlane, around(1e-3f));
      }
      const ShadowPlanes planes = ShadowPlanesOf(occluder, light);
      const SegmentBox box = BlockingBox(planes);
      for (int aim = 0; aim < 60; ++aim) {
        // A point of the occluder (or just beyond an edge), and a lumel beyond it.
        float s = fraction(random);
        float t = fraction(random);
        if (aim % 3 == 0) s = aim % 2 == 0 ? 0.0f : 1.0f;
        Vec3 target = Add(
            occluder.corners[0],
            Add(Scale(Sub(occluder.corners[1], occluder.corners[0]), s),
                Scale(Sub(occluder.corners[occluder.cornerCount - 1], occluder.corners[0]), t)));
        Vec3 toTarget = Sub(target, light);
        float length = Length(toTarget);
        if (!(length > 0.0f) || length > 600.0f) continue;
        float stretch = 1.0f + fraction(random) * (600.0f / length - 1.0f);
        if (aim % 5 == 0) stretch = 1.0f;  // the lumel on the occluder itself
        Vec3 d = Scale(toTarget, stretch);
        if (Dot(d, d) > 360000.0f) continue;
        if (SegmentBlocked(d, planes)) {
          ++blocked;
          ASSERT_TRUE(SegmentMeetsBox(d, box)) << "place " << place << " aim " << aim;
        }
      }
    }
  }
  EXPECT_GT(blocked, 10000);
}

// Stored boxes round outwards by one float step: the steps must be std::nextafter's,
// at zero, at the ends of the float range and between normal and subnormal numbers.
TEST(StoredBox, StepsOutwardsLikeNextafter) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kTiny = std::numeric_limits<float>::denorm_min();
  constexpr float kLeastNormal = std::numeric_limits<float>::min();
  const float values[] = {0.0f, -0.0f, kTiny,   -kTiny,   kLeastNormal, -kLeastNormal,
                          1.0f, -1.0f, 600.01f, -600.01f, kMax,         -kMax};
  for (float value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(NextDown(value)),
              std::bit_cast<std::uint32_t>(std::nextafter(value, -kInf)));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(NextUp(value)),
              std::bit_cast<std::uint32_t>(std::nextafter(value, kInf)));
  }
  EXPECT_EQ(NextDown(kInf), kMax);
  EXPECT_EQ(NextUp(-kInf), -kMax);

  // Bounds between floats, and beyond the float range, end up outside.
  const double bounds[] = {0.1, -0.1, 1e-46, -1e-46, 1e39, -1e39, 600.01, 0.0};
  for (double bound : bounds) {
    SCOPED_TRACE(bound);
    const StoredBox stored = Store({{bound, bound, bound}, {bound, bound, bound}});
    EXPECT_LE(static_cast<double>(stored.lo[0]), bound);
    EXPECT_GE(static_cast<double>(stored.hi[0]), bound);
    EXPECT_GT(static_cast<double>(NextUp(stored.lo[0])), bound);
    EXPECT_LT(static_cast<double>(NextDown(stored.hi[0])), bound);
  }
}

}  // namespace
