// The shadow test over a bounding-volume hierarchy.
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
//
// Blocking is an OR over the occluders, so the order of the visits cannot change a
// lit flag.

#include "baker/lighting/shadow_hierarchy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kReach = 600.01;              // |d| of any lumel within range, rounded up
constexpr double kDotError = 1e-6;             // > 3u / (1 - 3u) of a float dot product
constexpr double kTinyError = 1e-30;           // underflow in the plane test
constexpr double kClipMargin = 1e-9 * kReach;  // rounding of the clipping itself
constexpr double kBoxMargin = 1e-6;            // rounding of the box and of the segment test
constexpr int kLeafSize = 4;

constexpr double kInf = std::numeric_limits<double>::infinity();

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

SegmentBox EmptyBox() {
  return {{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
}

// Every point a segment can reach: |c| <= R on each axis.
SegmentBox ReachBox() {
  constexpr double r = kReach + kBoxMargin;
  return {{-r, -r, -r}, {r, r, r}};
}

void Grow(SegmentBox& box, const SegmentBox& other) {
  for (int a = 0; a < 3; ++a) {
    box.lo[a] = std::min(box.lo[a], other.lo[a]);
    box.hi[a] = std::max(box.hi[a], other.hi[a]);
  }
}

// A convex polygon in a plane, clipped one half-plane at a time.
struct Polygon {
  static constexpr int kMax = 12;  // a square cut by four half-planes has at most 8
  Vec3d points[kMax];
  int count = 0;
};

// Keeps the part of polygon where e.c + bound >= 0.
void Clip(Polygon& polygon, Vec3d e, double bound) {
  Polygon kept;
  for (int i = 0; i < polygon.count; ++i) {
    Vec3d a = polygon.points[i];
    Vec3d b = polygon.points[(i + 1) % polygon.count];
    double fa = DotD(e, a) + bound;
    double fb = DotD(e, b) + bound;
    if (fa >= 0.0) kept.points[kept.count++] = a;
    if ((fa >= 0.0) != (fb >= 0.0)) {
      // A point between a and b, so the polygon never grows.
      double s = fa / (fa - fb);
      s = std::clamp(s, 0.0, 1.0);
      kept.points[kept.count++] = AddD(a, ScaleD(AddD(b, ScaleD(a, -1.0)), s));
    }
  }
  polygon = kept;
}

struct Ray {
  double d[3];
  double inverse[3];
};

Ray MakeRay(Vec3 d) {
  Ray ray{{d.x, d.y, d.z}, {}};
  for (int a = 0; a < 3; ++a) ray.inverse[a] = ray.d[a] != 0.0 ? 1.0 / ray.d[a] : 0.0;
  return ray;
}

// The segment s d, 0 <= s <= 1, against box, axis by axis.
bool Meets(const Ray& ray, const SegmentBox& box) {
  double from = 0.0;
  double to = 1.0;
  for (int a = 0; a < 3; ++a) {
    if (ray.d[a] == 0.0) {
      if (box.lo[a] > 0.0 || box.hi[a] < 0.0) return false;
      continue;
    }
    double near = box.lo[a] * ray.inverse[a];
    double far = box.hi[a] * ray.inverse[a];
    if (ray.inverse[a] < 0.0) std::swap(near, far);
    from = std::max(from, near);
    to = std::min(to, far);
    if (!(from <= to)) return false;
  }
  return true;
}

// Centre of a patch for building the tree; anything not finite counts as 0.
Vec3d TreeCentre(const Patch& patch) {
  Vec3d c = Widen(patch.centre);
  if (!std::isfinite(c.x)) c.x = 0.0;
  if (!std::isfinite(c.y)) c.y = 0.0;
  if (!std::isfinite(c.z)) c.z = 0.0;
  return c;
}

double Axis(Vec3d v, int a) {
  return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

// Builds the subtree of order[begin, end) into node `at`.
void BuildNode(PatchTree& tree, const std::vector<Vec3d>& centres, std::size_t at,
               std::size_t begin, std::size_t end) {
  if (end - begin <= static_cast<std::size_t>(kLeafSize)) {
    tree.nodes[at] = {static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end - begin)};
    return;
  }
  double lo[3] = {kInf, kInf, kInf};
  double hi[3] = {-kInf, -kInf, -kInf};
  for (std::size_t i = begin; i < end; ++i) {
    Vec3d c = centres[static_cast<std::size_t>(tree.order[i])];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], Axis(c, a));
      hi[a] = std::max(hi[a], Axis(c, a));
    }
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  }
  std::size_t middle = begin + (end - begin) / 2;
  auto first = tree.order.begin();
  std::nth_element(first + static_cast<std::ptrdiff_t>(begin),
                   first + static_cast<std::ptrdiff_t>(middle),
                   first + static_cast<std::ptrdiff_t>(end), [&](std::int32_t p, std::int32_t q) {
                     return Axis(centres[static_cast<std::size_t>(p)], axis) <
                            Axis(centres[static_cast<std::size_t>(q)], axis);
                   });
  std::size_t left = tree.nodes.size();
  tree.nodes.resize(left + 2);
  tree.nodes[at] = {static_cast<std::int32_t>(left), 0};
  BuildNode(tree, centres, left, begin, middle);
  BuildNode(tree, centres, left + 1, middle, end);
}

}  // namespace

PatchTree BuildPatchTree(const std::vector<Patch>& patches) {
  PatchTree tree;
  if (patches.empty()) return tree;
  std::vector<Vec3d> centres;
  centres.reserve(patches.size());
  for (const Patch& patch : patches) centres.push_back(TreeCentre(patch));
  tree.order.resize(patches.size());
  for (std::size_t p = 0; p < patches.size(); ++p) tree.order[p] = static_cast<std::int32_t>(p);
  tree.nodes.reserve(patches.size() / 2 + 2);
  tree.nodes.resize(1);
  BuildNode(tree, centres, 0, 0, patches.size());
  return tree;
}

SegmentBox BlockingBox(const Patch& occluder) {
  Vec3d n = Widen(occluder.lightNormal);
  double distance = occluder.lightDistance;
  // t is not a number for every d: nothing is ever blocked.
  if (std::isnan(distance) || std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) {
    return EmptyBox();
  }
  // PrepareShadowPlanes leaves D <= 0; anything else is not covered by the reasoning.
  if (!std::isfinite(distance) || !Finite(n) || distance > 0.0) return ReachBox();
  double nLength = std::sqrt(DotD(n, n));
  if (nLength == 0.0) return EmptyBox();  // t = 0 / 0 for every d

  const double slab = (kDotError * kReach * nLength + kTinyError) / nLength;  // h
  if (std::abs(distance) / nLength > kReach + slab + kClipMargin) return EmptyBox();

  // The plane's nearest point to the light and two directions along the plane.
  Vec3d m = ScaleD(n, 1.0 / nLength);
  Vec3d foot = ScaleD(m, distance / nLength);
  Vec3d helper = std::abs(m.x) <= std::abs(m.y) && std::abs(m.x) <= std::abs(m.z)
                     ? Vec3d{1, 0, 0}
                     : (std::abs(m.y) <= std::abs(m.z) ? Vec3d{0, 1, 0} : Vec3d{0, 0, 1});
  Vec3d u = CrossD(m, helper);
  u = ScaleD(u, 1.0 / std::sqrt(DotD(u, u)));
  Vec3d v = CrossD(m, u);
  const double half = (kReach + slab) * (1.0 + 1e-9) + kClipMargin;
  Polygon polygon;
  polygon.count = 4;
  polygon.points[0] = AddD(foot, AddD(ScaleD(u, -half), ScaleD(v, -half)));
  polygon.points[1] = AddD(foot, AddD(ScaleD(u, half), ScaleD(v, -half)));
  polygon.points[2] = AddD(foot, AddD(ScaleD(u, half), ScaleD(v, half)));
  polygon.points[3] = AddD(foot, AddD(ScaleD(u, -half), ScaleD(v, half)));

  for (int k = 0; k < occluder.cornerCount; ++k) {
    Vec3d e = Widen(occluder.edgeNormals[k]);
    if (!Finite(e)) continue;  // a comparison with a number that is not one never fails
    double eLength = std::sqrt(DotD(e, e));
    if (eLength == 0.0) continue;
    Clip(polygon, e, (kDotError * kReach + slab) * eLength + kClipMargin);
    if (polygon.count == 0) return EmptyBox();
  }

  SegmentBox box = EmptyBox();
  for (int i = 0; i < polygon.count; ++i) {
    const double p[3] = {polygon.points[i].x, polygon.points[i].y, polygon.points[i].z};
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

bool SegmentMeetsBox(Vec3 d, const SegmentBox& box) {
  return Meets(MakeRay(d), box);
}

ShadowSearch::ShadowSearch(const PatchTree& tree, const std::vector<Patch>& patches)
    : tree_(tree),
      patches_(patches),
      patchBoxes_(patches.size(), EmptyBox()),
      nodeBoxes_(tree.nodes.size(), EmptyBox()) {}

void ShadowSearch::BoxPatches(std::size_t begin, std::size_t end) {
  for (std::size_t p = begin; p < end; ++p) patchBoxes_[p] = BlockingBox(patches_[p]);
}

void ShadowSearch::BoxNodes() {
  // Children follow their parents, so a backward walk has both ready.
  for (std::size_t i = tree_.nodes.size(); i-- > 0;) {
    const PatchTree::Node& node = tree_.nodes[i];
    SegmentBox box = EmptyBox();
    if (node.count > 0) {
      for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
        Grow(box, patchBoxes_[static_cast<std::size_t>(tree_.order[static_cast<std::size_t>(e)])]);
      }
    } else {
      Grow(box, nodeBoxes_[static_cast<std::size_t>(node.first)]);
      Grow(box, nodeBoxes_[static_cast<std::size_t>(node.first) + 1]);
    }
    nodeBoxes_[i] = box;
  }
}

template <class Visit>
bool ShadowSearch::Search(Vec3 d, std::size_t receiver, const Visit& visit) const {
  if (tree_.nodes.empty()) return false;
  const Ray ray = MakeRay(d);
  // A median split halves the patches at every level: 64 levels are never reached.
  std::int32_t stack[128];
  int depth = 0;
  if (Meets(ray, nodeBoxes_[0])) stack[depth++] = 0;
  while (depth > 0) {
    const PatchTree::Node& node = tree_.nodes[static_cast<std::size_t>(stack[--depth])];
    if (node.count > 0) {
      for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
        auto p = static_cast<std::size_t>(tree_.order[static_cast<std::size_t>(e)]);
        if (p == receiver || !Meets(ray, patchBoxes_[p])) continue;
        if (visit(p)) return true;
      }
      continue;
    }
    for (std::int32_t child = node.first; child < node.first + 2; ++child) {
      if (Meets(ray, nodeBoxes_[static_cast<std::size_t>(child)])) stack[depth++] = child;
    }
  }
  return false;
}

bool ShadowSearch::Blocked(Vec3 d, std::size_t receiver) const {
  return Search(d, receiver, [&](std::size_t p) { return SegmentBlocked(d, patches_[p]); });
}

std::size_t ShadowSearch::CountCandidates(Vec3 d, std::size_t receiver) const {
  std::size_t count = 0;
  Search(d, receiver, [&](std::size_t) {
    ++count;
    return false;
  });
  return count;
}
