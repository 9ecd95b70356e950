// The shadow test over a bounding-volume hierarchy of the patches.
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
// How the boxes are searched. The tree's shape is fixed for the run, from the boxes
// of the patches' corners (surface area heuristic); for each light every patch gets
// its blocking box and every node the box around its children's. The receiving
// patches of one leaf gather once, together, the patches whose boxes some segment
// from the light to the box of their lumels' d can meet (every segment of one of
// their lumels is such a segment; rounding each lumel's d is monotonic, so the
// rounded d of the lumel box's corners bound it); each lumel then tests its own
// segment against those boxes, skipping its own patch, and asks SegmentBlocked about
// the ones it meets. Blocking is an OR over the occluders, so the order of the visits
// cannot change a lit flag.

#include "baker/lighting/shadow_hierarchy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "baker/lighting/parallel_for.h"

namespace {

constexpr double kReach = 600.01;              // |d| of any lumel within range, rounded up
constexpr double kDotError = 1e-6;             // > 3u / (1 - 3u) of a float dot product
constexpr double kTinyError = 1e-30;           // underflow in the plane test
constexpr double kClipMargin = 1e-9 * kReach;  // rounding of the clipping itself
constexpr double kBoxMargin = 1e-6;            // rounding of the box and of the segment test
constexpr int kLeafSize = 4;
constexpr std::size_t kBoundsChunk = 256;  // patches per chunk handed to a core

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

struct Ray {
  double inverse[3];  // 1 / d per axis; +-infinity where d is +-0
  int nearSide[3];    // 0 when the segment enters an axis' slab at lo, 1 at hi
};

Ray MakeRay(Vec3 d) {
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
[[gnu::always_inline]] inline bool Meets(const Ray& ray, const SegmentBox& box) {
  const double* bounds[2] = {box.lo, box.hi};
  double from = 0.0;
  double to = 1.0;
  for (int a = 0; a < 3; ++a) {
    double near = bounds[ray.nearSide[a]][a] * ray.inverse[a];
    double far = bounds[1 - ray.nearSide[a]][a] * ray.inverse[a];
    from = near > from ? near : from;  // a bound that is not a number is skipped
    to = far < to ? far : to;
  }
  return from <= to;
}

// The segments from the light to the points of a box of ends, prepared for
// SweepMeets: per axis the reciprocals of the bounds, and which side of 0 each lies on.
struct Sweep {
  double inverse[2][3];  // [0]: 1 / lo, [1]: 1 / hi; 0 where the bound is 0
  int sign[2][3];        // -1, 0 or 1
};

Sweep MakeSweep(const SegmentBox& ends) {
  Sweep sweep{};
  for (int a = 0; a < 3; ++a) {
    const double bounds[2] = {ends.lo[a], ends.hi[a]};
    for (int side = 0; side < 2; ++side) {
      double b = bounds[side];
      sweep.sign[side][a] = b > 0.0 ? 1 : b < 0.0 ? -1 : 0;
      sweep.inverse[side][a] = b != 0.0 ? 1.0 / b : 0.0;
    }
  }
  return sweep;
}

// Whether some segment from the light to a point x of ends meets box: some s x with
// 0 <= s <= 1 lies in box. Per axis, s E.lo <= N.hi and s E.hi >= N.lo bound s from
// one side each; the axes share s and nothing else, since ends is a box.
bool SweepMeets(const Sweep& sweep, const SegmentBox& box) {
  double from = 0.0;
  double to = 1.0;
  for (int a = 0; a < 3; ++a) {
    switch (sweep.sign[0][a]) {
      case 1:
        to = std::min(to, box.hi[a] * sweep.inverse[0][a]);
        break;
      case -1:
        from = std::max(from, box.hi[a] * sweep.inverse[0][a]);
        break;
      default:
        if (box.hi[a] < 0.0) return false;
    }
    switch (sweep.sign[1][a]) {
      case 1:
        from = std::max(from, box.lo[a] * sweep.inverse[1][a]);
        break;
      case -1:
        to = std::min(to, box.lo[a] * sweep.inverse[1][a]);
        break;
      default:
        if (box.lo[a] > 0.0) return false;
    }
  }
  return from <= to;
}

// A patch as the tree builder sees it: the box of its corners and its centre, with
// anything not finite taken as 0 (such a patch only lands in a worse place).
struct TreeItem {
  double lo[3];
  double hi[3];
  double centre[3];
};

TreeItem MakeTreeItem(const Patch& patch) {
  TreeItem item{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}, {}};
  for (int c = 0; c < patch.cornerCount; ++c) {
    const float p[3] = {patch.corners[c].x, patch.corners[c].y, patch.corners[c].z};
    for (int a = 0; a < 3; ++a) {
      double v = std::isfinite(p[a]) ? p[a] : 0.0;
      item.lo[a] = std::min(item.lo[a], v);
      item.hi[a] = std::max(item.hi[a], v);
    }
  }
  for (int a = 0; a < 3; ++a) item.centre[a] = 0.5 * (item.lo[a] + item.hi[a]);
  return item;
}

struct Bounds {
  double lo[3] = {kInf, kInf, kInf};
  double hi[3] = {-kInf, -kInf, -kInf};
  void Add(const double (&low)[3], const double (&high)[3]) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], low[a]);
      hi[a] = std::max(hi[a], high[a]);
    }
  }
  double HalfArea() const {
    if (lo[0] > hi[0]) return 0.0;
    double x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x * y + y * z + z * x;
  }
};

constexpr int kBins = 12;
constexpr std::size_t kSurfaceMinimum = 16;  // smaller nodes split at the median
constexpr int kSurfaceDepth = 40;            // below this, plain median splits bound the depth

// Where to split order[begin, end): by the surface area heuristic over binned
// centres, or at the median of the widest axis when that finds nothing or the tree
// is already deep. Returns the first entry of the right half.
std::size_t Split(std::vector<std::int32_t>& order, const std::vector<TreeItem>& items,
                  std::size_t begin, std::size_t end, int depth) {
  Bounds centres;
  for (std::size_t i = begin; i < end; ++i) {
    const TreeItem& item = items[static_cast<std::size_t>(order[i])];
    centres.Add(item.centre, item.centre);
  }
  int bestAxis = -1;
  int bestBin = 0;
  if (depth < kSurfaceDepth && end - begin >= kSurfaceMinimum) {
    double bestCost = kInf;
    for (int a = 0; a < 3; ++a) {
      double extent = centres.hi[a] - centres.lo[a];
      if (!(extent > 0.0)) continue;
      Bounds bins[kBins];
      std::size_t counts[kBins] = {};
      for (std::size_t i = begin; i < end; ++i) {
        const TreeItem& item = items[static_cast<std::size_t>(order[i])];
        int b = std::min(kBins - 1,
                         static_cast<int>((item.centre[a] - centres.lo[a]) / extent * kBins));
        bins[b].Add(item.lo, item.hi);
        ++counts[b];
      }
      // Cost of every split between bins, from both ends.
      double rightCost[kBins] = {};
      Bounds right;
      std::size_t rightCount = 0;
      for (int b = kBins - 1; b > 0; --b) {
        right.Add(bins[b].lo, bins[b].hi);
        rightCount += counts[b];
        rightCost[b] = right.HalfArea() * static_cast<double>(rightCount);
      }
      Bounds left;
      std::size_t leftCount = 0;
      for (int b = 0; b + 1 < kBins; ++b) {
        left.Add(bins[b].lo, bins[b].hi);
        leftCount += counts[b];
        if (leftCount == 0 || leftCount == end - begin) continue;
        double cost = left.HalfArea() * static_cast<double>(leftCount) + rightCost[b + 1];
        if (cost < bestCost) {
          bestCost = cost;
          bestAxis = a;
          bestBin = b;
        }
      }
    }
  }
  auto first = order.begin();
  if (bestAxis >= 0) {
    const double lo = centres.lo[bestAxis];
    const double extent = centres.hi[bestAxis] - lo;
    auto middle =
        std::partition(first + static_cast<std::ptrdiff_t>(begin),
                       first + static_cast<std::ptrdiff_t>(end), [&](std::int32_t p) {
                         const TreeItem& item = items[static_cast<std::size_t>(p)];
                         return std::min(kBins - 1, static_cast<int>((item.centre[bestAxis] - lo) /
                                                                     extent * kBins)) <= bestBin;
                       });
    auto split = static_cast<std::size_t>(middle - first);
    if (split > begin && split < end) return split;
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (centres.hi[a] - centres.lo[a] > centres.hi[axis] - centres.lo[axis]) axis = a;
  }
  std::size_t middle = begin + (end - begin) / 2;
  std::nth_element(first + static_cast<std::ptrdiff_t>(begin),
                   first + static_cast<std::ptrdiff_t>(middle),
                   first + static_cast<std::ptrdiff_t>(end), [&](std::int32_t p, std::int32_t q) {
                     return items[static_cast<std::size_t>(p)].centre[axis] <
                            items[static_cast<std::size_t>(q)].centre[axis];
                   });
  return middle;
}

// Builds the subtree of order[begin, end) into node `at`.
void BuildNode(PatchTree& tree, const std::vector<TreeItem>& items, std::size_t at,
               std::size_t begin, std::size_t end, int depth) {
  if (end - begin <= static_cast<std::size_t>(kLeafSize)) {
    tree.nodes[at] = {static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end - begin)};
    return;
  }
  std::size_t middle = Split(tree.order, items, begin, end, depth);
  std::size_t left = tree.nodes.size();
  tree.nodes.resize(left + 2);
  tree.nodes[at] = {static_cast<std::int32_t>(left), 0};
  BuildNode(tree, items, left, begin, middle, depth + 1);
  BuildNode(tree, items, left + 1, middle, end, depth + 1);
}

// Pieces of at most this many patches share out the per-light work.
constexpr std::int32_t kPieceSize = 256;

// Fills tree.leaves, tree.pieces and tree.topNodes from the nodes.
void CutPieces(PatchTree& tree) {
  // The run of `order` under each node; children follow their parents, so a backward
  // walk has both of a node's children ready.
  std::vector<std::int32_t> begin(tree.nodes.size());
  std::vector<std::int32_t> end(tree.nodes.size());
  for (std::size_t i = tree.nodes.size(); i-- > 0;) {
    const PatchTree::Node& node = tree.nodes[i];
    if (node.count > 0) {
      begin[i] = node.first;
      end[i] = node.first + node.count;
    } else {
      begin[i] = begin[static_cast<std::size_t>(node.first)];
      end[i] = end[static_cast<std::size_t>(node.first) + 1];
    }
  }
  // Depth first, left before right: parents come before their children, and runs
  // come in order.
  std::vector<std::int32_t> stack{0};
  while (!stack.empty()) {
    const std::int32_t at = stack.back();
    stack.pop_back();
    const auto i = static_cast<std::size_t>(at);
    const PatchTree::Node& node = tree.nodes[i];
    if (node.count > 0 || end[i] - begin[i] <= kPieceSize) {
      tree.pieces.push_back({at, begin[i], end[i]});
    } else {
      tree.topNodes.push_back(at);
      stack.push_back(node.first + 1);
      stack.push_back(node.first);
    }
  }
  stack.push_back(0);
  while (!stack.empty()) {
    const std::int32_t at = stack.back();
    stack.pop_back();
    const PatchTree::Node& node = tree.nodes[static_cast<std::size_t>(at)];
    if (node.count > 0) {
      tree.leaves.push_back(at);
    } else {
      stack.push_back(node.first + 1);
      stack.push_back(node.first);
    }
  }
}

}  // namespace

PatchTree::LumelBounds LumelBoundsOf(const Patch& patch) {
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  PatchTree::LumelBounds bounds{{kInfF, kInfF, kInfF}, {-kInfF, -kInfF, -kInfF}, true};
  for (const Lumel& lumel : patch.lumels) {
    const Vec3 p = lumel.position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      bounds.finite = false;
      return bounds;
    }
    bounds.lo = {std::min(bounds.lo.x, p.x), std::min(bounds.lo.y, p.y),
                 std::min(bounds.lo.z, p.z)};
    bounds.hi = {std::max(bounds.hi.x, p.x), std::max(bounds.hi.y, p.y),
                 std::max(bounds.hi.z, p.z)};
  }
  return bounds;
}

PatchTree BuildPatchTree(const std::vector<Patch>& patches) {
  std::vector<PatchTree::LumelBounds> lumelBounds(patches.size());
  ParallelFor(patches.size(), kBoundsChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) lumelBounds[p] = LumelBoundsOf(patches[p]);
  });
  return BuildPatchTree(patches, std::move(lumelBounds));
}

PatchTree BuildPatchTree(const std::vector<Patch>& patches,
                         std::vector<PatchTree::LumelBounds> lumelBounds) {
  PatchTree tree;
  if (patches.empty()) return tree;
  tree.lumelBounds = std::move(lumelBounds);
  std::vector<TreeItem> items;
  items.reserve(patches.size());
  for (const Patch& patch : patches) items.push_back(MakeTreeItem(patch));
  tree.order.resize(patches.size());
  for (std::size_t p = 0; p < patches.size(); ++p) tree.order[p] = static_cast<std::int32_t>(p);
  tree.nodes.reserve(patches.size() / 2 + 2);
  tree.nodes.resize(1);
  BuildNode(tree, items, 0, 0, patches.size(), 0);
  CutPieces(tree);
  return tree;
}

SegmentBox LumelEnds(const PatchTree::LumelBounds& bounds, Vec3 light) {
  // Rounding is monotonic: lo - light rounds to at most the d of any lumel, hi - light
  // to at least it.
  const Vec3 lo = Sub(bounds.lo, light);
  const Vec3 hi = Sub(bounds.hi, light);
  return {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
}

bool PlaneOutOfReach(const Patch& occluder) {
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

SegmentBox BlockingBox(const Patch& occluder) {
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

bool SegmentMeetsBox(Vec3 d, const SegmentBox& box) {
  return Meets(MakeRay(d), box);
}

ShadowSearch::ShadowSearch(const PatchTree& tree, const std::vector<Patch>& patches)
    : tree_(tree),
      patches_(patches),
      patchBoxes_(patches.size(), EmptyBox()),
      nodeBoxes_(tree.nodes.size(), EmptyBox()) {}

SegmentBox ShadowSearch::BoxSubtree(std::int32_t at) {
  const PatchTree::Node& node = tree_.nodes[static_cast<std::size_t>(at)];
  SegmentBox box = EmptyBox();
  if (node.count > 0) {
    for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
      Grow(box, patchBoxes_[static_cast<std::size_t>(tree_.order[static_cast<std::size_t>(e)])]);
    }
  } else {
    Grow(box, BoxSubtree(node.first));
    Grow(box, BoxSubtree(node.first + 1));
  }
  nodeBoxes_[static_cast<std::size_t>(at)] = box;
  return box;
}

void ShadowSearch::BoxPatches(std::size_t begin, std::size_t end) {
  for (std::size_t p = begin; p < end; ++p) patchBoxes_[p] = BlockingBox(patches_[p]);
}

void ShadowSearch::BoxPiece(std::size_t piece) {
  BoxSubtree(tree_.pieces[piece].node);
}

void ShadowSearch::BoxTop() {
  for (std::size_t i = tree_.topNodes.size(); i-- > 0;) {
    const auto at = static_cast<std::size_t>(tree_.topNodes[i]);
    const auto left = static_cast<std::size_t>(tree_.nodes[at].first);
    SegmentBox box = nodeBoxes_[left];
    Grow(box, nodeBoxes_[left + 1]);
    nodeBoxes_[at] = box;
  }
}

template <class Visit>
bool ShadowSearch::Search(Vec3 d, std::size_t receiver, const Visit& visit) const {
  if (tree_.nodes.empty()) return false;
  const Ray ray = MakeRay(d);
  // Below kSurfaceDepth every split halves the patches: the stack holds at most one
  // node per level.
  std::int32_t stack[kSurfaceDepth + 64];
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

void ShadowSearch::Gather(const SegmentBox& ends, std::vector<std::int32_t>& found) const {
  found.clear();
  if (tree_.nodes.empty()) return;
  // The ends that matter lie within reach on every axis.
  SegmentBox within = ends;
  const SegmentBox reach = ReachBox();
  for (int a = 0; a < 3; ++a) {
    within.lo[a] = std::max(within.lo[a], reach.lo[a]);
    within.hi[a] = std::min(within.hi[a], reach.hi[a]);
  }
  const Sweep sweep = MakeSweep(within);
  std::int32_t stack[kSurfaceDepth + 64];
  int depth = 0;
  if (SweepMeets(sweep, nodeBoxes_[0])) stack[depth++] = 0;
  while (depth > 0) {
    const PatchTree::Node& node = tree_.nodes[static_cast<std::size_t>(stack[--depth])];
    if (node.count > 0) {
      for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
        std::int32_t p = tree_.order[static_cast<std::size_t>(e)];
        if (SweepMeets(sweep, patchBoxes_[static_cast<std::size_t>(p)])) found.push_back(p);
      }
      continue;
    }
    for (std::int32_t child = node.first; child < node.first + 2; ++child) {
      if (SweepMeets(sweep, nodeBoxes_[static_cast<std::size_t>(child)])) stack[depth++] = child;
    }
  }
}

std::int32_t ShadowSearch::BlockerAmong(Vec3 d, const std::vector<std::int32_t>& candidates,
                                        std::size_t receiver) const {
  const Ray ray = MakeRay(d);
  for (std::int32_t p : candidates) {
    const auto o = static_cast<std::size_t>(p);
    if (o != receiver && Meets(ray, patchBoxes_[o]) && SegmentBlocked(d, patches_[o])) return p;
  }
  return -1;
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
