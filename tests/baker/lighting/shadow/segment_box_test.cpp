#include "baker/lighting/shadow/segment_box.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace baker;

namespace {

// The float nearest value, infinite beyond the float range.
float NearestFloat(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (value > kLargest) return std::numeric_limits<float>::infinity();
  if (value < -kLargest) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);  // also for infinities and not-a-number
}

// Each bound on its own: the nearest float, stepped outwards where it lies inside.
StoredBox StoreBoundByBound(const SegmentBox& box) {
  StoredBox stored;
  for (int a = 0; a < 3; ++a) {
    float lo = NearestFloat(box.lo[a]);
    if (static_cast<double>(lo) > box.lo[a]) lo = NextDown(lo);
    float hi = NearestFloat(box.hi[a]);
    if (static_cast<double>(hi) < box.hi[a]) hi = NextUp(hi);
    stored.lo[a] = lo;
    stored.hi[a] = hi;
  }
  return stored;
}

// Bounds drawn from zeros of both signs, infinities, values that are not numbers,
// values beyond the float range and below its smallest, floats (which store as they
// are), and any double bit pattern, in every lane.
TEST(SegmentBox, StoreRoundsEveryBoundAsOnItsOwn) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  const double specials[] = {0.0,    -0.0,   kInf,    -kInf,     std::nan(""), 1e-46,
                             -1e-46, 1e-40,  -1e-40,  kFloatMax, -kFloatMax,   1e39,
                             -1e39,  600.01, -600.01, 0.1,       -0.1,         7e-46};
  std::mt19937_64 random(11);
  for (int i = 0; i < 200000; ++i) {
    double bounds[6];
    for (double& bound : bounds) {
      switch (random() % 3) {
        case 0:
          bound = specials[random() % std::size(specials)];
          break;
        case 1:
          bound = std::bit_cast<double>(static_cast<std::uint64_t>(random()));
          break;
        default:
          bound = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      }
    }
    const SegmentBox box{{bounds[0], bounds[1], bounds[2]}, {bounds[3], bounds[4], bounds[5]}};
    const StoredBox fast = Store(box);
    const StoredBox byBound = StoreBoundByBound(box);
    ASSERT_EQ(std::memcmp(&fast, &byBound, sizeof fast), 0)
        << bounds[0] << " " << bounds[1] << " " << bounds[2] << " " << bounds[3] << " " << bounds[4]
        << " " << bounds[5];
  }
}

}  // namespace
