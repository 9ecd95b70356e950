#include "baker/lighting/shadow/shadow_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace baker;

namespace {

// Boxes and segments drawn from values that meet at the edges of the test (zeros of
// both signs, infinities, values that are not numbers, tied values), in lists of odd
// and even length with boxes offered and not taken in between: every candidate is met
// exactly where Meets meets its box, also after candidates change places.
TEST(Candidates, PairsMeetTheirBoxesAsMeetsDoes) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {-kInf, -600.0f, -7.0f, -2.0f, -1e-30f, -0.0f, 0.0f, 1e-30f,
                          1.0f,  2.0f,    3.5f,  7.0f,  600.0f,  kInf,  kNaN};
  std::mt19937 random(3);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
  int met = 0;
  int missed = 0;
  for (int list = 0; list < 4000; ++list) {
    Candidates candidates;
    std::vector<StoredBox> boxes;
    std::vector<std::int32_t> ids;
    const int count = 1 + list % 9;
    candidates.MakeRoom(static_cast<std::size_t>(2 * count));
    for (int c = 0; c < 2 * count; ++c) {
      StoredBox box;
      for (int a = 0; a < 3; ++a) {
        box.lo[a] = values[pick(random)];
        box.hi[a] = values[pick(random)];
      }
      // Every other box is offered and not taken: the next one takes its place.
      const bool take = c % 2 == 1;
      if (take) {
        boxes.push_back(box);
        ids.push_back(c);
      }
      candidates.Offer(take, c, box);
    }
    ASSERT_EQ(candidates.size(), boxes.size());
    if (count > 2) {
      const std::size_t moved = static_cast<std::size_t>(list) % static_cast<std::size_t>(count);
      candidates.MoveToFront(moved);
      std::swap(boxes[0], boxes[moved]);
      std::swap(ids[0], ids[moved]);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(candidates[i], ids[i]);
    for (int segment = 0; segment < 20; ++segment) {
      const Vec3 d{values[pick(random)], values[pick(random)], values[pick(random)]};
      const Ray ray = MakeRay(d);
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        const bool expected = Meets(ray, boxes[i]);
        const bool paired = (candidates.PairMeets(ray, i / 2) >> (i % 2) & 1) != 0;
        ASSERT_EQ(paired, expected) << "list " << list << " candidate " << i;
        (expected ? met : missed)++;
      }
      if (count % 2 == 1) {
        EXPECT_EQ(candidates.PairMeets(ray, boxes.size() / 2) & 2, 0);
      }
    }
  }
  EXPECT_GT(met, 10000);
  EXPECT_GT(missed, 10000);
}

}  // namespace
