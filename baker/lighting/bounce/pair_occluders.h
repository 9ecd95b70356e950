#pragma once

// What the bounced light's fast search knows of every patch as a receiver, an emitter
// and an occluder, and the occluders that can stand between two patches.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "baker/lighting/bounce/bounce_samples.h"
#include "baker/lighting/bounce/occluder_lanes.h"
#include "baker/lighting/patches.h"
#include "baker/lighting/shadow/shadow_search.h"
#include "baker/lighting/vec3.h"

namespace baker {

// Points within this of a patch's plane count as on it (world units).
constexpr double kPlaneSlack = 1e-3;

// A patch as an occluder: its plane and its edges' inward normals within it.
struct Occluder {
  double normal[3] = {0.0, 0.0, 0.0};
  double offset = 0.0;
  double corners[4][3] = {};
  double inward[4][3] = {};
  // inward[k].corners[k], and how far below it a point still counts as inside.
  double edgeOffset[4] = {};
  double edgeSlack[4] = {};
  double planeSlack = 0.0;  // kPlaneSlack times the length of normal
  int cornerCount = 0;
  bool blocks = false;  // a plane of its own
};

// Where a patch's samples can lie: the parallelogram (or triangle) of its grid's
// frame, which holds every position moved into the face.
struct SampleHull {
  double points[8][3] = {};
  int count = 0;
};

// A box of points in double precision; empty until a point is added.
struct Box {
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  void Add(Vec3 p) {
    const double c[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], c[a]);
      hi[a] = std::max(hi[a], c[a]);
    }
  }
  bool Empty() const { return !(lo[0] <= hi[0]); }
};

// The points that stand for a patch in the test of a whole pair (PairProbes).
struct PairProbeSet {
  Vec3 points[5];
  int count = 0;
};

// By patch: its occluder, the box of its samples, the hull they lie in and its
// probes.
struct PatchShapes {
  std::vector<Occluder> occluders;
  std::vector<Box> boxes;
  std::vector<SampleHull> hulls;
  std::vector<PairProbeSet> probes;
};

PatchShapes MakePatchShapes(const PatchArray& patches, const BounceSamples& samples);

// n.(point - origin): the difference in single precision, the rest in double.
double Above(Vec3 point, Vec3 n, Vec3 origin);

// A patch some of which lies strictly on the side of the plane (n, origin) that n
// points away from.
bool ReachesBelow(const Patch& patch, Vec3 n, Vec3 origin);
// Whether some point of the box lo, hi may: false only when no patch whose corners
// lie in the box reaches below the plane.
bool BoxReachesBelow(const float* lo, const float* hi, Vec3 n, Vec3 origin);

// Fills group with the patches, in the order of the tree's walk, that may block a
// segment between a sample of patch r and a point of box (the samples of a group of
// emitting patches): in the box of both, inside the shaft between r's box and box,
// partly in front of r's plane, and neither their own plane nor a plane across one
// of their edges keeps r's hull and box off them.
void GatherGroupOccluders(const PatchTree& tree, const PatchArray& patches,
                          const PatchShapes& shapes, std::size_t r, const Box& box,
                          std::vector<std::int32_t>& group);
// The patches of group, in its order, that may block a segment between a sample of
// patch r and a sample of patch p (one of the group's emitters): as above for p's
// box and hull, and partly in front of p's plane too.
void PairOccluders(const PatchTree& tree, const PatchArray& patches, const PatchShapes& shapes,
                   std::size_t r, std::size_t p, const std::vector<std::int32_t>& group,
                   std::vector<std::int32_t>& occluders);

// The shapes of occluders (shapes[k] that of occluders[k]), in their order, that may
// block a segment between a point of box a and a point of box b: those that meet the
// box of both and lie inside the shaft between them.
void NarrowOccluders(const PatchTree& tree, const std::vector<std::int32_t>& occluders,
                     const std::vector<OccluderShape>& shapes, const Box& a, const Box& b,
                     std::vector<OccluderShape>& kept);

// Points that stand for a patch in the test of a whole pair: the corners of its hull,
// each moved a tenth of the way to their centre, and the centre. Returns how many.
int PairProbes(const SampleHull& hull, Vec3 (&probes)[5]);

// An occluder as the four-lane shadow test takes it.
OccluderShape ShapeOf(const Occluder& occluder);

// Calls visit(p, leaf) for every patch p whose corner box meets box widened by
// margin, leaf by leaf of the tree, leaving out the nodes whose corner box keep
// turns down (keep(lo, hi) must turn down only nodes that hold no patch to visit).
template <class Keep, class Visit>
void ForEachPatchNear(const PatchTree& tree, const Box& box, double margin, const Keep& keep,
                      const Visit& visit) {
  if (tree.nodes.empty()) return;
  const auto meets = [&](const float* lo, const float* hi) {
    for (int a = 0; a < 3; ++a) {
      if (lo[a] > box.hi[a] + margin || hi[a] < box.lo[a] - margin) return false;
    }
    return true;
  };
  std::int32_t stack[PatchTree::kMaxDepth + 2];
  int depth = 0;
  stack[depth++] = 0;
  while (depth > 0) {
    const std::int32_t n = stack[--depth];
    const PatchTree::NodeReach& reach = tree.nodeReach[static_cast<std::size_t>(n)];
    if (!meets(reach.lo, reach.hi) || !keep(reach.lo, reach.hi)) continue;
    const PatchTree::Node& node = tree.nodes[static_cast<std::size_t>(n)];
    if (node.count == 0) {
      stack[depth++] = node.first + 1;
      stack[depth++] = node.first;
      continue;
    }
    for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
      const std::int32_t p = tree.order[static_cast<std::size_t>(e)];
      const CornerBounds& bounds = tree.cornerBounds[static_cast<std::size_t>(p)];
      if (bounds.finite && meets(bounds.lo, bounds.hi)) visit(p, n);
    }
  }
}

}  // namespace baker
