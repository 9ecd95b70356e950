// Blocking boxes: for an occluder prepared for a light, the box that holds a point of
// every segment its shadow test can report blocked.
//
// Which box holds a blocked segment. Take an occluder prepared for a light, with its
// float plane (n, D) and edge normals e_k, all taken as exact numbers, and a float d
// with fl(d.d) <= 360000, so |d| <= R = 600.01. A three-term float dot product lies
// within g |a| |b| of the exact one (g = 3u / (1 - 3u), u = 2^-24; we use 1e-6 for g
// and add 1e-30 for underflow). Suppose SegmentBlocked(d) is true:
//  - every fl(d.e_k) >= 0, so d.e_k >= -g R |e_k|, and the same holds for every
//    point c = s d of the segment (0 <= s <= 1);
//  - t = (-D) / ((-D) - (fl(n.d) - D)) is in [0, 1). If D < 0, t < 1 needs the
//    rounded denominator above -D, hence fl(n.d) - D < 0 (rounding is monotonic):
//    n.d < D + g R |n|. Then either n.d <= D and the segment meets the plane n.c = D
//    at some c = s d, or d itself lies within g R |n| of it. If D = 0 (or t rounds
//    to 0 for a tiny D), the light itself, c = 0, is such a point.
// So the segment holds a point c with |c| <= R, |n.c - D| <= eps = g R |n| + 1e-30
// and c.e_k >= -g R |e_k|. Such a c lies within h = eps / |n| of a point c' of the
// plane with c'.e_k >= -(g R + h) |e_k| and |c'| <= R + h. BlockingBox clips the
// square of side 2 (R + h) around the plane's nearest point to the light by those
// half-planes (in double precision, loosened by 1e-9 R so that its own rounding
// cannot cut anything off), takes the box of what is left and widens it by h and a
// margin. A patch whose plane or edges are not numbers gets the box its rounding
// allows: a plane that is not a number never blocks, an edge that is not a number
// never rules anything out. This does not rely on the occluder being flat, convex or
// seen from a good angle: an occluder seen edge on, or with the light in its plane,
// simply gets a large box.

#include "baker/lighting/shadow/blocking_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace baker {

namespace {

constexpr double kDotError = 1e-6;             // > 3u / (1 - 3u) of a float dot product
constexpr double kTinyError = 1e-30;           // underflow in the plane test
constexpr double kClipMargin = 1e-9 * kReach;  // rounding of the clipping itself

struct Vec3d {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

Vec3d Widen(Vec3 v) {
  return {v.x, v.y, v.z};
}
double DotD(Vec3d a, Vec3d b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3d CrossD(Vec3d a, Vec3d b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3d ScaleD(Vec3d a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
Vec3d AddD(Vec3d a, Vec3d b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
bool Finite(Vec3d a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// A convex polygon in a plane, in coordinates (x, y) along two directions of the
// plane, clipped one half-plane at a time.
struct Polygon {
  // Each clip at most doubles the corners (one more for a convex polygon, but rounding
  // may see more crossings): four clips of a square stay within 64.
  static constexpr int kMax = 64;
  double x[kMax];
  double y[kMax];
  int count = 0;
};

// Writes into kept the part of polygon where base + x along + y across >= 0.
void Clip(const Polygon& polygon, Polygon& kept, double base, double along, double across) {
  kept.count = 0;
  double ax = polygon.x[polygon.count - 1];
  double ay = polygon.y[polygon.count - 1];
  double fa = base + ax * along + ay * across;
  for (int i = 0; i < polygon.count; ++i) {
    double bx = polygon.x[i];
    double by = polygon.y[i];
    double fb = base + bx * along + by * across;
    if ((fa >= 0.0) != (fb >= 0.0)) {
      // A point between a and b, so the polygon never grows.
      double s = std::clamp(fa / (fa - fb), 0.0, 1.0);
      kept.x[kept.count] = ax + (bx - ax) * s;
      kept.y[kept.count++] = ay + (by - ay) * s;
    }
    if (fb >= 0.0) {
      kept.x[kept.count] = bx;
      kept.y[kept.count++] = by;
    }
    ax = bx;
    ay = by;
    fa = fb;
  }
}

}  // namespace

bool PlaneOutOfReach(const ShadowPlanes& occluder) {
  const float distance = occluder.lightDistance;
  const Vec3 n = occluder.lightNormal;
  // t is not a number for every d: nothing is ever blocked.
  if (std::isnan(distance) || std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) return true;
  // PrepareShadowPlanes leaves D <= 0; anything else is not covered by the reasoning.
  if (std::isinf(distance) || std::isinf(n.x) || std::isinf(n.y) || std::isinf(n.z) ||
      distance > 0.0f) {
    return false;
  }
  // Products of floats are exact in double precision.
  const double nSquared = static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                          static_cast<double>(n.z) * n.z;
  if (nSquared == 0.0) return true;  // t = 0 / 0 for every d
  // Out of reach when |D| / |n| > R + h + margin with h = (g R |n| + tiny) / |n|, that
  // is |D| > |n| K + tiny with K = R (1 + g) + margin. Compared in squares, without a
  // root or a division: a relative margin of 1e-12 covers their rounding and adds
  // more than tiny wherever |n| K >= 2e-18; below that, |D| > 1e-17 does.
  constexpr double kOutOfReach = kReach * (1.0 + kDotError) + kClipMargin;
  const double d = distance;
  return d < -1e-17 && d * d > nSquared * (kOutOfReach * kOutOfReach) * (1.0 + 1e-12);
}

SegmentBox BlockingBox(const ShadowPlanes& occluder) {
  if (PlaneOutOfReach(occluder)) return EmptyBox();
  Vec3d n = Widen(occluder.lightNormal);
  double distance = occluder.lightDistance;
  if (!std::isfinite(distance) || !Finite(n) || distance > 0.0) return ReachBox();
  double nLength = std::sqrt(DotD(n, n));
  const double slab = (kDotError * kReach * nLength + kTinyError) / nLength;  // h

  // The plane's nearest point to the light.
  const double inverseLength = 1.0 / nLength;
  Vec3d m = ScaleD(n, inverseLength);
  const double footDistance = distance * inverseLength;  // signed
  Vec3d foot = ScaleD(m, footDistance);
  const double half = (kReach + slab) * (1.0 + 1e-9) + kClipMargin;

  // A quick look first: the points that matter lie in the disc of the plane within
  // half of the light's foot, and most occluders far from the light have an edge
  // whose half-plane misses that disc altogether: e.foot + disc |e across the plane|
  // + bound < 0, compared in squares (with a margin for their rounding).
  const double discSquared =
      std::max(0.0, half * half - footDistance * footDistance) * (1.0 + 1e-8) + kClipMargin;
  double bounds[4] = {};
  for (int k = 0; k < occluder.cornerCount; ++k) {
    Vec3d e = Widen(occluder.edgeNormals[k]);
    if (!Finite(e)) continue;
    double eSquared = DotD(e, e);
    if (eSquared == 0.0) continue;
    // |e| <= the sum of its components' sizes.
    bounds[k] =
        (kDotError * kReach + slab) * (std::abs(e.x) + std::abs(e.y) + std::abs(e.z)) + kClipMargin;
    double along = DotD(e, m);
    double acrossSquared = std::max(0.0, eSquared - along * along);
    double shortfall = -(DotD(e, foot) + bounds[k] + kClipMargin);
    if (shortfall > 0.0 && discSquared * acrossSquared * (1.0 + 1e-8) < shortfall * shortfall) {
      return EmptyBox();
    }
  }

  // Two directions along the plane.
  Vec3d helper = std::abs(m.x) <= std::abs(m.y) && std::abs(m.x) <= std::abs(m.z)
                     ? Vec3d{1, 0, 0}
                     : (std::abs(m.y) <= std::abs(m.z) ? Vec3d{0, 1, 0} : Vec3d{0, 0, 1});
  Vec3d u = CrossD(m, helper);
  u = ScaleD(u, 1.0 / std::sqrt(DotD(u, u)));
  Vec3d v = CrossD(m, u);

  Polygon buffers[2];
  Polygon* polygon = &buffers[0];
  Polygon* spare = &buffers[1];
  polygon->count = 4;
  const double corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  for (int i = 0; i < 4; ++i) {
    polygon->x[i] = corners[i][0];
    polygon->y[i] = corners[i][1];
  }
  for (int k = 0; k < occluder.cornerCount; ++k) {
    Vec3d e = Widen(occluder.edgeNormals[k]);
    if (!Finite(e)) continue;  // a comparison with a number that is not one never fails
    if (DotD(e, e) == 0.0) continue;
    Clip(*polygon, *spare, DotD(e, foot) + bounds[k], DotD(e, u), DotD(e, v));
    std::swap(polygon, spare);
    if (polygon->count == 0) return EmptyBox();
  }

  SegmentBox box = EmptyBox();
  for (int i = 0; i < polygon->count; ++i) {
    Vec3d point = AddD(foot, AddD(ScaleD(u, polygon->x[i]), ScaleD(v, polygon->y[i])));
    const double p[3] = {point.x, point.y, point.z};
    for (int a = 0; a < 3; ++a) {
      double widen = slab + kBoxMargin + 1e-9 * std::abs(p[a]);
      box.lo[a] = std::min(box.lo[a], p[a] - widen);
      box.hi[a] = std::max(box.hi[a], p[a] + widen);
    }
  }
  // No point of a segment lies beyond kReach on any axis.
  const SegmentBox reach = ReachBox();
  for (int a = 0; a < 3; ++a) {
    box.lo[a] = std::max(box.lo[a], reach.lo[a]);
    box.hi[a] = std::min(box.hi[a], reach.hi[a]);
  }
  return box;
}

}  // namespace baker
