// Which patches a light needs: those near it, and a few whose edge planes rounding
// may turn the wrong way. Everything else is left alone for the light.
//
// Why a patch across an axis blocks only near itself. Take a patch whose corners q_k
// all share one coordinate Z along an axis (call it z), whose centre c has that same
// z, and whose corners, centre and the light P lie on the grid of multiples of 2^-31
// (each coordinate 0 or between 2^-8 and 2^20 in size). u = 2^-24. The light's
// PrepareShadowPlanes works on r_k = fl(q_k - P) = (p_k, w) and fl(c - P) = (v, w):
// one w = fl(Z - P.z) for all of them. All products below are multiples of 2^-62 and
// below 2^90, so nothing underflows or overflows.
//  - The plane. The first two edges have z exactly 0, so their cross product is
//    (0, 0, X) and, as sqrt(fl(X X)) = |X| in binary floating point, the normal is
//    exactly (0, 0, +-1) (or zero, which never blocks) and D = -|w|. SegmentBlocked's
//    t then lies in [0, 1) only if n.d + |w| < 0, so for w != 0 the segment meets the
//    plane at the exact point c' = s d, 0 < s < 1, with c'.z = w and |c'| <= 600.01.
//  - The edge planes. For edge k, x = r_(k+1) x r_k = (w J(p' - p), p' x p) (J a
//    quarter turn, x the 2D cross product), and for any point (y, w) of the plane
//    (y, w).x = w A(y), A(y) = (p' - y) x (p - y) = E l(y), where E = |p' - p| and
//    l(y) is y's signed distance from the edge's line. The float steps (products and
//    differences of the cross product, the division by its length, the three-term
//    dot products) put fl(v'.e) within, for any v' = (y, w),
//      err(y) = |w| u (5.02 |y| E + 1.01 |y| (|p| + |p'|) + 6.03 |p| |p'|)
//    of (y, w).x times a positive factor (each component's error is u times its
//    products, and every product that holds no w is multiplied by w in the dot
//    product: the errors, like the values, scale with w).
//    (A) Orientation. With L >= every |q_k - P| and Q = min over k of |A_k(c)| for the
//    exact corners (the float ones move by at most u L, which costs at most
//    4 u L diam + 4 (u L)^2), the sign of fl(centre.e) is that of A(v) when
//    Q > u (8.1 L^2 + (4.01 diam + 5.04 E_max) L): each e_k faces the inside of the
//    polygon.
//    (B) Where it blocks. fl(d.e_k) >= 0 for every k, times s, gives for c' = (y, w):
//    l_k(y) >= -u (5.02 |y| + (2.03 |y| L + 6.05 L^2) / E_k) >= -rho with |y| <= 600.01
//    when L is small enough for rho = kLocalSlack. A convex polygon moved out by rho
//    on every edge lies within rho / sin(theta / 2) of it (theta its least angle), so
//    with angles of 30 to 150 degrees (28.8 to 151.2 once the float corners move by at
//    most E_min / 128) c' lies within 4.3 rho + u L of the patch: the light within
//    600.01 + 8.85 of it, closer than kNearReach.
//    (C) w = 0: the light lies in the plane, the edge planes are (0, 0, +-1) and a
//    segment is blocked only if all the signs of the A_k(0) as computed agree; by (A)'s
//    margin (the A_k sum to twice the area) that happens only with the light within
//    rho of the polygon, near again.
// So such a patch, with its corners within its far limit L of the light (the least L
// that (A), (B) and E_min >= 128.1 u L allow), blocks only segments that pass within
// kNearReach of its corners. Beyond its far limit, it can block only where its plane
// lies within kPlaneReach of the light (c'.z = w). A patch across no axis is given to
// the exact test whenever it is near or PlaneOutOfReach says its plane may be within
// reach, as before; a light off the grid (or beyond 2^20) prepares every patch.
//
// The blocking box of such a patch, for a light within its far limit. (B) holds with
// the L of this light (the largest |q_k - P|) and rho = rho(L) =
// u (5.02 R + (2.03 R L + 6.05 L^2) / (E_min - 2.0002 u L)), R = 600.01: the float
// corners' angles lie within 28.8 to 151.2 degrees (an edge turns by at most
// asin(2 / 128) < 0.9 degrees), so, as in (B), a blocked segment's c' = (y, w) has
// y within rho / sin(14.4 degrees) + u L < 4.3 rho + u L of the polygon of the exact
// corners; for w = 0 (C) the light itself, c = 0, is blocked only within rho of it.
// The box of the exact q_k - P (exact in double on the grid) widened by that much
// along the plane, at w across it, holds a point of every segment the patch blocks:
// what BlockingBox finds by clipping, for a fraction of its work.

#include "baker/lighting/shadow/occluder_reach.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace baker {

namespace {

constexpr double kUnit = 1.0 / 16777216.0;  // u = 2^-24
constexpr double kGridLow = 1.0 / 256.0;    // 2^-8: the least size of a coordinate other than 0
constexpr double kGridHigh = 1048576.0;     // 2^20
constexpr double kLocalSlack = 2.0;         // rho
constexpr double kLeastCosine = -0.86;      // angles of at most about 150 degrees
constexpr double kMostCosine = 0.86;        // and at least about 30 degrees
constexpr double kInf = std::numeric_limits<double>::infinity();

bool OnGrid(float value) {
  const double size = std::abs(static_cast<double>(value));
  return value == 0.0f || (size >= kGridLow && size <= kGridHigh);
}

bool OnGrid(Vec3 p) {
  return OnGrid(p.x) && OnGrid(p.y) && OnGrid(p.z);
}

float Coordinate(Vec3 p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The positive root of a x^2 + b x = c (a, b, c > 0), in a form without cancellation.
double Root(double a, double b, double c) {
  return 2.0 * c / (b + std::sqrt(b * b + 4.0 * a * c));
}

// The far limit of a convex polygon in 2D (corners q, float centre at c), or 0 when
// the bound does not cover it; also its shortest edge, rounded down.
double FarLimit(const double (&qx)[4], const double (&qy)[4], int count, double cx, double cy,
                double& shortestEdge) {
  double least = kInf;  // Q
  double longest = 0.0;
  double shortest = kInf;
  double turn = 0.0;
  double diameter = 0.0;
  for (int k = 0; k < count; ++k) {
    const int next = (k + 1) % count;
    const int after = (k + 2) % count;
    const double ex = qx[next] - qx[k];
    const double ey = qy[next] - qy[k];
    const double length = std::sqrt(ex * ex + ey * ey);
    longest = std::max(longest, length);
    shortest = std::min(shortest, length);
    // A_k(c) = (q' - c) x (q - c): the same sign for every edge, c inside.
    const double area = (qx[next] - cx) * (qy[k] - cy) - (qy[next] - cy) * (qx[k] - cx);
    if (area == 0.0 || (turn != 0.0 && (area > 0.0) != (turn > 0.0))) return 0.0;
    turn = area;
    least = std::min(least, std::abs(area));
    // The angle at corner next, between the edge back to q_k and the one on.
    const double fx = qx[after] - qx[next];
    const double fy = qy[after] - qy[next];
    const double cosine = -(ex * fx + ey * fy) / (length * std::sqrt(fx * fx + fy * fy));
    if (!(cosine >= kLeastCosine && cosine <= kMostCosine)) return 0.0;
    // Convex: each corner turns the way the polygon runs around c.
    const double bend = ex * fy - ey * fx;
    if (bend == 0.0 || (bend > 0.0) == (area > 0.0)) return 0.0;
    for (int j = 0; j < count; ++j) {
      const double dx = qx[j] - qx[k];
      const double dy = qy[j] - qy[k];
      diameter = std::max(diameter, std::sqrt(dx * dx + dy * dy));
    }
  }
  least *= 1.0 - 1e-9;  // the double products above
  if (!(least >= 1.0 / 65536.0) || !(shortest > 0.0)) return 0.0;
  diameter *= 1.0 + 1e-9;
  longest *= 1.0 + 1e-9;
  shortest *= 1.0 - 1e-9;
  shortestEdge = shortest;
  // (A): 8.1 u L^2 + u (4.01 diam + 5.04 E_max) L < Q.
  const double sure = Root(8.1 * kUnit, kUnit * (4.01 * diameter + 5.04 * longest), least);
  // (B): u (5.02 R + (2.03 R L + 6.05 L^2) / (E_min - 2.0002 u L)) <= rho, R = kReach.
  const double slack = kLocalSlack - 5.02 * kReach * kUnit;
  const double local =
      Root(6.05 * kUnit, kUnit * (2.03 * kReach + 2.0002 * slack), slack * shortest);
  // The float corners move by at most E_min / 128.
  const double steady = shortest / (128.1 * kUnit);
  return std::min({sure, local, steady}) * (1.0 - 1e-6);
}

// The greatest float not above a positive value.
float RoundedDown(double value) {
  float rounded = static_cast<float>(value);
  if (static_cast<double>(rounded) > value) rounded = NextDown(rounded);
  return rounded;
}

double SquaredGap(double value, double lo, double hi) {
  const double gap = value < lo ? lo - value : value > hi ? value - hi : 0.0;
  return gap * gap;
}

double SquaredFarthest(double value, double lo, double hi) {
  const double far = std::max(std::abs(value - lo), std::abs(value - hi));
  return far * far;
}

// Whether a plane at a coordinate between lo and hi may lie within kPlaneReach of at.
bool WithinPlaneReach(double at, double lo, double hi) {
  return at >= lo - kPlaneReach && at <= hi + kPlaneReach;
}

}  // namespace

CornerBounds CornerBoundsOf(const Patch& patch) {
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  CornerBounds bounds{{kInfF, kInfF, kInfF}, {-kInfF, -kInfF, -kInfF}, false};
  // v - v is 0 for a finite v and not a number otherwise: the sum is 0 only when every
  // coordinate is finite.
  float probe = 0.0f;
  for (int k = 0; k < patch.cornerCount; ++k) {
    const float p[3] = {patch.corners[k].x, patch.corners[k].y, patch.corners[k].z};
    for (int a = 0; a < 3; ++a) {
      probe += p[a] - p[a];
      bounds.lo[a] = p[a] < bounds.lo[a] ? p[a] : bounds.lo[a];
      bounds.hi[a] = p[a] > bounds.hi[a] ? p[a] : bounds.hi[a];
    }
  }
  bounds.finite = probe == 0.0f;
  return bounds;
}

PatchTree::Reach MeasureReach(const Patch& patch) {
  PatchTree::Reach reach;
  const int count = patch.cornerCount;
  if ((count != 3 && count != 4) || !OnGrid(patch.centre)) return reach;
  for (int k = 0; k < count; ++k) {
    if (!OnGrid(patch.corners[k])) return reach;
  }
  for (int axis = 0; axis < 3; ++axis) {
    const float plane = Coordinate(patch.corners[0], axis);
    bool across = Coordinate(patch.centre, axis) == plane;
    for (int k = 1; k < count && across; ++k) across = Coordinate(patch.corners[k], axis) == plane;
    if (!across) continue;
    double qx[4] = {};
    double qy[4] = {};
    for (int k = 0; k < count; ++k) {
      qx[k] = Coordinate(patch.corners[k], (axis + 1) % 3);
      qy[k] = Coordinate(patch.corners[k], (axis + 2) % 3);
    }
    double shortest = 0.0;
    const double limit = FarLimit(qx, qy, count, Coordinate(patch.centre, (axis + 1) % 3),
                                  Coordinate(patch.centre, (axis + 2) % 3), shortest);
    if (!(limit > 0.0)) return reach;
    reach.axis = static_cast<std::int8_t>(axis);
    reach.farLimit = RoundedDown(limit);
    reach.shortestEdge = RoundedDown(shortest);
    return reach;
  }
  return reach;
}

void MeasureNodeReach(PatchTree& tree) {
  tree.others.clear();
  for (std::size_t p = 0; p < tree.reach.size(); ++p) {
    if (tree.reach[p].axis < 0) tree.others.push_back(static_cast<std::int32_t>(p));
  }
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  PatchTree::NodeReach empty{};
  for (int a = 0; a < 3; ++a) {
    empty.lo[a] = kInfF;
    empty.hi[a] = -kInfF;
    empty.farLimit[a] = kInfF;
  }
  tree.nodeReach.assign(tree.nodes.size(), empty);
  auto merge = [](PatchTree::NodeReach& into, const PatchTree::NodeReach& from) {
    for (int a = 0; a < 3; ++a) {
      into.lo[a] = std::min(into.lo[a], from.lo[a]);
      into.hi[a] = std::max(into.hi[a], from.hi[a]);
      into.farLimit[a] = std::min(into.farLimit[a], from.farLimit[a]);
    }
  };
  // Children follow their parents: a backward walk has both children ready.
  for (std::size_t i = tree.nodes.size(); i-- > 0;) {
    const PatchTree::Node& node = tree.nodes[i];
    PatchTree::NodeReach& into = tree.nodeReach[i];
    if (node.count == 0) {
      merge(into, tree.nodeReach[static_cast<std::size_t>(node.first)]);
      merge(into, tree.nodeReach[static_cast<std::size_t>(node.first) + 1]);
      continue;
    }
    for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
      const auto p = static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)]);
      const CornerBounds& corners = tree.cornerBounds[p];
      if (!corners.finite) continue;  // such a patch is never near
      PatchTree::NodeReach own = empty;
      for (int a = 0; a < 3; ++a) {
        own.lo[a] = corners.lo[a];
        own.hi[a] = corners.hi[a];
      }
      const PatchTree::Reach& reach = tree.reach[p];
      if (reach.axis >= 0) own.farLimit[reach.axis] = reach.farLimit;
      merge(into, own);
    }
  }
}

bool LocalBlockingBox(const Patch& patch, const PatchTree::Reach& reach, const LightPlace& place,
                      SegmentBox& box) {
  if (place.everything || reach.axis < 0) return false;
  const auto axis = static_cast<std::size_t>(reach.axis);
  box = EmptyBox();
  double farthest = 0.0;  // L^2
  for (int k = 0; k < patch.cornerCount; ++k) {
    const Vec3 q = patch.corners[k];
    const double relative[3] = {q.x - place.at[0], q.y - place.at[1], q.z - place.at[2]};
    double squared = 0.0;
    for (int a = 0; a < 3; ++a) {
      box.lo[a] = std::min(box.lo[a], relative[a]);
      box.hi[a] = std::max(box.hi[a], relative[a]);
      squared += relative[a] * relative[a];
    }
    farthest = std::max(farthest, squared);
  }
  const double limit = std::sqrt(farthest) * (1.0 + 1e-9);  // L
  if (!(limit <= reach.farLimit)) return false;
  constexpr double R = kReach;
  const double rho = kUnit * (5.02 * R + (2.03 * R * limit + 6.05 * limit * limit) /
                                             (reach.shortestEdge - 2.0002 * kUnit * limit));
  const double widen = (4.3 * rho + kUnit * limit) * (1.0 + 1e-6) + kBoxMargin;
  // Across the plane, c' lies at w = fl(Z - P.z), as PrepareShadowPlanes rounds it.
  const float light[3] = {static_cast<float>(place.at[0]), static_cast<float>(place.at[1]),
                          static_cast<float>(place.at[2])};
  const double w = Coordinate(patch.corners[0], reach.axis) - light[axis];
  double outside = 0.0;  // squared distance of the box from the light
  for (std::size_t a = 0; a < 3; ++a) {
    const double margin = a == axis ? kBoxMargin : widen;
    const double lo = a == axis ? w : box.lo[a];
    const double hi = a == axis ? w : box.hi[a];
    box.lo[a] = std::max(lo - margin, -(kReach + kBoxMargin));
    box.hi[a] = std::min(hi + margin, kReach + kBoxMargin);
    if (box.lo[a] > box.hi[a]) {
      box = EmptyBox();
      return true;
    }
    const double gap = box.lo[a] > 0.0 ? box.lo[a] : box.hi[a] < 0.0 ? -box.hi[a] : 0.0;
    outside += gap * gap;
  }
  // No point of a segment lies farther than kReach from the light.
  if (outside > kReach * kReach * (1.0 + 1e-9)) box = EmptyBox();
  return true;
}

LightPlace MakeLightPlace(Vec3 light) {
  LightPlace place{{light.x, light.y, light.z}, !OnGrid(light)};
  return place;
}

bool NearLight(const CornerBounds& corners, const LightPlace& place) {
  if (!corners.finite) return false;
  double squared = 0.0;
  for (int a = 0; a < 3; ++a) squared += SquaredGap(place.at[a], corners.lo[a], corners.hi[a]);
  return squared <= kNearReach * kNearReach;
}

bool LightNeedsPatch(const PatchTree::Reach& reach, const CornerBounds& corners,
                     const LightPlace& place, bool near) {
  if (near || place.everything) return true;
  if (reach.axis < 0) return false;
  // Finite: the patch has an axis, along which all its corners share one coordinate.
  const double plane = corners.lo[reach.axis];
  if (!WithinPlaneReach(place.at[reach.axis], plane, plane)) return false;
  double squared = 0.0;
  for (int a = 0; a < 3; ++a) {
    squared += SquaredFarthest(place.at[a], corners.lo[a], corners.hi[a]);
  }
  const double limit = reach.farLimit;
  return squared > limit * limit;
}

bool LightMayNeedNode(const PatchTree::NodeReach& node, const LightPlace& place) {
  if (place.everything) return true;
  if (!(node.lo[0] <= node.hi[0])) return false;  // no patch with finite corners
  double gap = 0.0;
  double farthest = 0.0;
  for (int a = 0; a < 3; ++a) {
    gap += SquaredGap(place.at[a], node.lo[a], node.hi[a]);
    farthest += SquaredFarthest(place.at[a], node.lo[a], node.hi[a]);
  }
  if (gap <= kNearReach * kNearReach) return true;
  // The planes of its patches across an axis lie within its box along that axis.
  for (int a = 0; a < 3; ++a) {
    if (!WithinPlaneReach(place.at[a], node.lo[a], node.hi[a])) continue;
    const double limit = node.farLimit[a];
    if (farthest > limit * limit) return true;
  }
  return false;
}

}  // namespace baker
