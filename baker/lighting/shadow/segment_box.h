#pragma once

// Boxes relative to a light, in double precision, and the test of a segment from the
// light against one: the common ground of the blocking boxes and the shadow search.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// The bounds are rounded four lanes at a time with SSE2, which every x86-64 processor
// has.
#if !defined(__SSE2__)
#error "the shadow search needs SSE2"
#endif
#include <immintrin.h>

#include "baker/lighting/vec3.h"

namespace baker {

// |d| of any lumel within range of a light (fl(d.d) <= kRangeSquared, 360000),
// rounded up: the bound on |d| that the shadow search's proofs start from.
constexpr double kReach = 600.01;
// Rounding of a box and of the segment test against it.
constexpr double kBoxMargin = 1e-6;

// Light-relative box. Empty when lo > hi on an axis.
struct SegmentBox {
  double lo[3];
  double hi[3];
};

inline SegmentBox EmptyBox() {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  return {{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
}

// Every point a segment can reach: |c| <= kReach on each axis.
inline SegmentBox ReachBox() {
  constexpr double r = kReach + kBoxMargin;
  return {{-r, -r, -r}, {r, r, r}};
}

inline void Grow(SegmentBox& box, const SegmentBox& other) {
  for (int a = 0; a < 3; ++a) {
    box.lo[a] = other.lo[a] < box.lo[a] ? other.lo[a] : box.lo[a];
    box.hi[a] = other.hi[a] > box.hi[a] ? other.hi[a] : box.hi[a];
  }
}

// A SegmentBox kept in single precision, rounded outwards: it holds the box it was
// made from (every point of that box is in it).
struct StoredBox {
  float lo[3];
  float hi[3];
};
static_assert(sizeof(StoredBox) == 6 * sizeof(float));

// The next float towards -infinity of a float that is a number above -infinity, and
// the next towards +infinity of one below +infinity (as std::nextafter, inlined).
inline float NextDown(float value) {
  if (value == 0.0f) return -std::numeric_limits<float>::denorm_min();
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return std::bit_cast<float>(value > 0.0f ? bits - 1 : bits + 1);
}
inline float NextUp(float value) {
  return -NextDown(-value);
}

// The walk of every light stores a box for each patch it needs: the six bounds are
// rounded side by side, without a branch on which way each one rounds.
namespace store_detail {

// The floats nearest bounds[0..2] (a fourth lane of 0), +-infinity beyond the float
// range, where cvtpd2ps rounds to them. The bounds are read one by one: a box just
// written bound by bound cannot be read back two bounds at once without a wait.
inline __m128 NearestFloats(const double (&bounds)[3], __m128d& first, __m128d& last) {
  first = _mm_set_pd(bounds[1], bounds[0]);
  last = _mm_set_sd(bounds[2]);
  return _mm_movelh_ps(_mm_cvtpd_ps(first), _mm_cvtpd_ps(last));
}

// Lanes where the float widens to more (above) or less (below) than the double.
inline __m128 Beyond(__m128 floats, __m128d first, __m128d last, bool above) {
  const __m128d wideFirst = _mm_cvtps_pd(floats);
  const __m128d wideLast = _mm_cvtps_pd(_mm_movehl_ps(floats, floats));
  const __m128d maskFirst = above ? _mm_cmpgt_pd(wideFirst, first) : _mm_cmplt_pd(wideFirst, first);
  const __m128d maskLast = above ? _mm_cmpgt_pd(wideLast, last) : _mm_cmplt_pd(wideLast, last);
  return _mm_shuffle_ps(_mm_castpd_ps(maskFirst), _mm_castpd_ps(maskLast), _MM_SHUFFLE(2, 0, 2, 0));
}

// NextDown (down) or NextUp of every lane: the bits step by one, away from zero
// where the step goes away from it, and a zero becomes the smallest float on the
// step's side.
inline __m128 NextFloats(__m128 floats, bool down) {
  const __m128 zero = _mm_setzero_ps();
  const __m128i bits = _mm_castps_si128(floats);
  // -1 where the magnitude shrinks (a positive float going down, a negative going up).
  const __m128 shrinks = down ? _mm_cmpgt_ps(floats, zero) : _mm_cmplt_ps(floats, zero);
  const __m128i step = _mm_or_si128(_mm_castps_si128(shrinks), _mm_set1_epi32(1));
  const __m128i stepped = _mm_add_epi32(bits, step);
  const __m128 atZero = _mm_cmpeq_ps(floats, zero);
  const __m128i smallest = _mm_set1_epi32(down ? static_cast<int>(0x80000001u) : 1);
  return _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(_mm_castps_si128(atZero), smallest),
                                       _mm_andnot_si128(_mm_castps_si128(atZero), stepped)));
}

inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

}  // namespace store_detail

inline StoredBox Store(const SegmentBox& box) {
  using namespace store_detail;
  // lo: the nearest float, or the one below it where that lies above the bound; hi
  // likewise upwards. A bound that is not a number compares false and stays one.
  __m128d loFirst, loLast, hiFirst, hiLast;
  const __m128 nearLo = NearestFloats(box.lo, loFirst, loLast);
  const __m128 nearHi = NearestFloats(box.hi, hiFirst, hiLast);
  const __m128 lo = Select(Beyond(nearLo, loFirst, loLast, true), NextFloats(nearLo, true), nearLo);
  const __m128 hi =
      Select(Beyond(nearHi, hiFirst, hiLast, false), NextFloats(nearHi, false), nearHi);
  // lo[0], lo[1], lo[2], hi[0], then hi[1], hi[2].
  StoredBox stored;
  auto* floats = reinterpret_cast<float*>(&stored);
  const __m128 middle = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(0, 0, 2, 2));
  _mm_storeu_ps(floats, _mm_shuffle_ps(lo, middle, _MM_SHUFFLE(2, 0, 1, 0)));
  _mm_storel_pi(reinterpret_cast<__m64*>(floats + 4),
                _mm_shuffle_ps(hi, hi, _MM_SHUFFLE(3, 3, 2, 1)));
  return stored;
}

inline StoredBox Grown(StoredBox box, const StoredBox& other) {
  for (int a = 0; a < 3; ++a) {
    box.lo[a] = other.lo[a] < box.lo[a] ? other.lo[a] : box.lo[a];
    box.hi[a] = other.hi[a] > box.hi[a] ? other.hi[a] : box.hi[a];
  }
  return box;
}

// The segment from the light to the light + d, prepared for Meets.
struct Ray {
  double inverse[3];  // 1 / d per axis; +-infinity where d is +-0
  int nearSide[3];    // 0 when the segment enters an axis' slab at lo, 1 at hi
};

inline Ray MakeRay(Vec3 d) {
  Ray ray{};
  const double c[3] = {d.x, d.y, d.z};
  for (int a = 0; a < 3; ++a) {
    ray.inverse[a] = 1.0 / c[a];
    ray.nearSide[a] = std::signbit(ray.inverse[a]) ? 1 : 0;
  }
  return ray;
}

// The segment s d, 0 <= s <= 1, against box, one slab per axis. Where d is 0 on an
// axis, bound x infinity is -infinity or +infinity by the side of 0 the bound lies
// on, and not a number for a bound of exactly 0, which is skipped: the slab
// then holds the whole segment, as it does. An empty box (lo = +inf, hi = -inf)
// never meets. Inlined: the search spends most of its time here.
// Works on a SegmentBox or a StoredBox (whose bounds widen to double exactly).
template <class Box>
[[gnu::always_inline]] inline bool Meets(const Ray& ray, const Box& box) {
  const std::remove_extent_t<decltype(box.lo)>* bounds[2] = {box.lo, box.hi};
  double from = 0.0;
  double to = 1.0;
  for (int a = 0; a < 3; ++a) {
    double near = static_cast<double>(bounds[ray.nearSide[a]][a]) * ray.inverse[a];
    double far = static_cast<double>(bounds[1 - ray.nearSide[a]][a]) * ray.inverse[a];
    from = near > from ? near : from;  // a bound that is not a number is skipped
    to = far < to ? far : to;
  }
  return from <= to;
}

// True when the segment from the light to the light + d meets box (its closed
// interior or boundary).
inline bool SegmentMeetsBox(Vec3 d, const SegmentBox& box) {
  return Meets(MakeRay(d), box);
}

}  // namespace baker
