#pragma once

// Whether some segment from the light to a point of a box of ends meets a box: the
// test that gathers the occluders of neighbouring lumels (shadow_search.cpp).

// Two doubles at a time with SSE2, which every x86-64 processor has.
#if !defined(__SSE2__)
#error "the shadow search needs SSE2"
#endif
#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "baker/lighting/shadow/segment_box.h"

namespace baker {

// The segments from the light to the points x of a box of ends meet a box when some
// s x with 0 <= s <= 1 lies in it. Per axis, s ends.lo <= box.hi and
// s ends.hi >= box.lo bound s from one side each (the axes share s and nothing else,
// since ends is a box): by box.hi / ends.lo from above where ends.lo > 0 and from
// below where it is < 0; where it is 0, the bound holds for every s when box.hi >= 0
// and for none otherwise. The same for box.lo / ends.hi, with the sides swapped.
//
// Each of the six bounds is a product of a bound of the box and a factor, kept in the
// order of a StoredBox's floats (lo[0..2], hi[0..2]): the reciprocal of the end, or
// -infinity where the end is 0, which turns box.hi < 0 into a lower bound of +infinity
// and box.hi > 0 into one of -infinity (box.lo likewise into upper bounds). A product
// that is not a number (a bound of 0 times infinity) holds for every s and is
// skipped, as the comparisons skip it.
struct Sweep {
  alignas(16) double factor[6];
  alignas(16) double isLower[6];  // all bits set where the product bounds s from below
};

inline Sweep MakeSweep(const SegmentBox& ends) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kAllOnes = std::bit_cast<double>(~std::uint64_t{0});
  // An end of 0 (or one that is not a number) only says on which side of 0 the bound
  // of the box must lie.
  const auto factor = [](double end) { return end > 0.0 || end < 0.0 ? 1.0 / end : -kInf; };
  Sweep sweep{};
  for (int a = 0; a < 3; ++a) {
    // box.lo over ends.hi: a lower bound where ends.hi > 0.
    sweep.factor[a] = factor(ends.hi[a]);
    sweep.isLower[a] = ends.hi[a] > 0.0 ? kAllOnes : 0.0;
    // box.hi over ends.lo: a lower bound where ends.lo < 0, or where it is 0.
    sweep.factor[3 + a] = factor(ends.lo[a]);
    sweep.isLower[3 + a] = ends.lo[a] > 0.0 ? 0.0 : kAllOnes;
  }
  return sweep;
}

// Whether some segment the sweep stands for meets box.
[[gnu::always_inline]] inline bool SweepMeets(const Sweep& sweep, const StoredBox& box) {
  static_assert(sizeof(StoredBox) == 6 * sizeof(float));
  // The six floats of the box: lo[0], lo[1], lo[2], hi[0] and lo[2], hi[0], hi[1], hi[2].
  const auto* floats = reinterpret_cast<const float*>(&box);
  const __m128 first = _mm_loadu_ps(floats);
  const __m128 last = _mm_loadu_ps(floats + 2);
  const __m128d bounds[3] = {_mm_cvtps_pd(first), _mm_cvtps_pd(last),
                             _mm_cvtps_pd(_mm_movehl_ps(last, last))};
  const __m128d inf = _mm_set1_pd(std::numeric_limits<double>::infinity());
  const __m128d minusInf = _mm_set1_pd(-std::numeric_limits<double>::infinity());
  __m128d from = _mm_setzero_pd();
  __m128d to = _mm_set1_pd(1.0);
  for (int pair = 0; pair < 3; ++pair) {
    const __m128d product = _mm_mul_pd(bounds[pair], _mm_load_pd(sweep.factor + 2 * pair));
    const __m128d lower = _mm_load_pd(sweep.isLower + 2 * pair);
    // maxpd and minpd give their second operand when either is not a number, or
    // when both are zeros: the first is taken only where it is beyond the second.
    from = _mm_max_pd(_mm_or_pd(_mm_and_pd(lower, product), _mm_andnot_pd(lower, minusInf)), from);
    to = _mm_min_pd(_mm_or_pd(_mm_andnot_pd(lower, product), _mm_and_pd(lower, inf)), to);
  }
  const __m128d highest = _mm_max_sd(from, _mm_unpackhi_pd(from, from));
  const __m128d lowest = _mm_min_sd(to, _mm_unpackhi_pd(to, to));
  return _mm_comile_sd(highest, lowest) != 0;
}

}  // namespace baker
