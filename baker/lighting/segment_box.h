#pragma once

// Boxes relative to a light, in double precision, and the test of a segment from the
// light against one: the common ground of the blocking boxes and the shadow search.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "baker/lighting/vec3.h"

namespace baker {

// |d| of any lumel within range of a light (fl(d.d) <= 360000), rounded up.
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

// The float nearest value, infinite beyond the float range.
inline float NearestFloat(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (value > kLargest) return std::numeric_limits<float>::infinity();
  if (value < -kLargest) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);  // also for infinities and not-a-number
}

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

inline StoredBox Store(const SegmentBox& box) {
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
