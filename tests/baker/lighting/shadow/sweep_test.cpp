#include "baker/lighting/shadow/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace baker;

namespace {

// The test by cases: s from 0 to 1, narrowed by one bound per axis and side, with
// an end of 0 (or not a number) asking only for the sign of the box's bound, and a
// bound that is not a number left out.
bool MeetsByCases(const SegmentBox& ends, const StoredBox& box) {
  double from = 0.0;
  double to = 1.0;
  for (int a = 0; a < 3; ++a) {
    const double lo = ends.lo[a];
    const double hi = ends.hi[a];
    if (lo > 0.0) {
      to = std::min(to, box.hi[a] * (1.0 / lo));
    } else if (lo < 0.0) {
      from = std::max(from, box.hi[a] * (1.0 / lo));
    } else if (box.hi[a] < 0.0) {
      return false;
    }
    if (hi > 0.0) {
      from = std::max(from, box.lo[a] * (1.0 / hi));
    } else if (hi < 0.0) {
      to = std::min(to, box.lo[a] * (1.0 / hi));
    } else if (box.lo[a] > 0.0) {
      return false;
    }
  }
  return from <= to;
}

// Ends and boxes drawn from values that meet at the edges of the test: zeros of both
// signs, infinities, values that are not numbers, tiny and huge values and values
// that tie, on every axis and side.
TEST(Sweep, MeetsAsTheTestByCasesForEveryKindOfBound) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {-kInf, -1e30, -600.01, -7, -2,     -1e-30, -0.0, 0.0, 1e-30,
                           1,     2,     3.5,     7,  600.01, 1e30,   kInf, kNaN};
  std::mt19937 random(5);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
  int met = 0;
  int missed = 0;
  for (int i = 0; i < 400000; ++i) {
    SegmentBox ends;
    StoredBox box;
    for (int a = 0; a < 3; ++a) {
      ends.lo[a] = values[pick(random)];
      ends.hi[a] = values[pick(random)];
      box.lo[a] = static_cast<float>(values[pick(random)]);
      box.hi[a] = static_cast<float>(values[pick(random)]);
    }
    const bool expected = MeetsByCases(ends, box);
    ASSERT_EQ(SweepMeets(MakeSweep(ends), box), expected) << "case " << i;
    (expected ? met : missed) += 1;
  }
  EXPECT_GT(met, 1000);
  EXPECT_GT(missed, 1000);
}

}  // namespace
