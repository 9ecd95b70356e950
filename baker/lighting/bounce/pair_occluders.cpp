// The patches as the bounced light's fast search sees them, and the occluders
// between two of them.

#include "baker/lighting/bounce/pair_occluders.h"

#include <algorithm>

#include "baker/lighting/bounce/shaft.h"
#include "baker/lighting/parallel_for.h"
#include "baker/lighting/sub_samples.h"

namespace baker {

namespace {

// The points come from the grid's frame and not from the patch's own corners. They are the frame's
// corner moved by its full extents a and b along its two steps, in order around the parallelogram.
SampleHull SampleHullOf(const Patch& patch) {
  SampleHull hull;
  const FaceFrame frame = FaceFrameOf(patch);
  const double along[4][2] = {{0.0, 0.0}, {frame.a, 0.0}, {frame.a, frame.b}, {0.0, frame.b}};
  for (int k = 0; k < 4; ++k) {
    // A triangle covers only half of the parallelogram, so the far point (a, b) is left out and
    // count ends at 3.
    if (frame.cornerCount == 3 && k == 2) continue;
    double* point = hull.points[hull.count++];
    const double s = along[k][0];
    const double t = along[k][1];
    point[0] = frame.corner.x + s * frame.stepA.x + t * frame.stepB.x;
    point[1] = frame.corner.y + s * frame.stepA.y + t * frame.stepB.y;
    point[2] = frame.corner.z + s * frame.stepA.z + t * frame.stepB.z;
  }
  return hull;
}

double Dot3(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Occluder OccluderOf(const Patch& patch) {
  Occluder o;
  o.cornerCount = patch.cornerCount;
  for (int c = 0; c < patch.cornerCount; ++c) {
    o.corners[c][0] = patch.corners[c].x;
    o.corners[c][1] = patch.corners[c].y;
    o.corners[c][2] = patch.corners[c].z;
  }
  const Vec3 n = patch.planeNormal;
  o.normal[0] = n.x;
  o.normal[1] = n.y;
  o.normal[2] = n.z;
  // The negated comparison also catches a normal that is not a number. Such a patch returns with
  // blocks still false, and GatherGroupOccluders then passes over it.
  if (!(Dot3(o.normal, o.normal) > 0.5) || !std::isfinite(Dot3(o.normal, o.normal))) return o;
  o.offset = Dot3(o.normal, o.corners[0]);
  const double centre[3] = {patch.centre.x, patch.centre.y, patch.centre.z};
  for (int k = 0; k < o.cornerCount; ++k) {
    const double* a = o.corners[k];
    const double* b = o.corners[(k + 1) % o.cornerCount];
    const double edge[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double* m = o.inward[k];
    m[0] = o.normal[1] * edge[2] - o.normal[2] * edge[1];
    m[1] = o.normal[2] * edge[0] - o.normal[0] * edge[2];
    m[2] = o.normal[0] * edge[1] - o.normal[1] * edge[0];
    const double toCentre[3] = {centre[0] - a[0], centre[1] - a[1], centre[2] - a[2]};
    // The sign of normal x edge depends on which way round the corners run, so each edge normal is
    // turned towards the centre. Misses relies on that direction.
    if (Dot3(m, toCentre) < 0.0) {
      for (int a3 = 0; a3 < 3; ++a3) m[a3] = -m[a3];
    }
  }
  // Runs after the flips, as the offsets need the final signs. An inward normal is as long as its
  // edge times the plane normal: normal (0, 0, 1) and edge (2, 0, 0) give (0, 2, 0), so the slack
  // is 0.002 in these units, still 0.001 in the world.
  for (int k = 0; k < o.cornerCount; ++k) {
    o.edgeOffset[k] = Dot3(o.inward[k], o.corners[k]);
    o.edgeSlack[k] = kPlaneSlack * std::sqrt(Dot3(o.inward[k], o.inward[k]));
  }
  o.planeSlack = kPlaneSlack * std::sqrt(Dot3(o.normal, o.normal));
  o.blocks = std::isfinite(o.offset);
  return o;
}

// Whether a plane keeps every point of both hulls on one side (within slack): then no
// segment between them crosses it.
bool SeparatesHulls(const double* normal, double offset, double slack, const SampleHull& a,
                    const SampleHull& b) {
  bool below = false;
  bool above = false;
  for (const SampleHull* hull : {&a, &b}) {
    for (int k = 0; k < hull->count; ++k) {
      const double side = Dot3(normal, hull->points[k]) - offset;
      // A point within slack sets neither flag, so a hull lying in the plane, or touching it from
      // one side, still counts as separated. The corners suffice because a segment between the
      // hulls stays within the convex hull of their points.
      below |= side < -slack;
      above |= side > slack;
      if (below && above) return false;
    }
  }
  return true;
}

// Whether no segment between the two hulls can meet occluder: its plane, or the plane
// across one of its edges, keeps the hulls off it.
bool Misses(const Occluder& occluder, const SampleHull& a, const SampleHull& b) {
  if (SeparatesHulls(occluder.normal, occluder.offset, occluder.planeSlack, a, b)) return true;
  // The hulls must all lie outside the same edge. One hull beyond one edge and the other beyond
  // another proves nothing, since a segment may still cross the occluder between them.
  for (int k = 0; k < occluder.cornerCount; ++k) {
    const double* m = occluder.inward[k];
    const double offset = occluder.edgeOffset[k];
    const double least = -occluder.edgeSlack[k];
    bool inside = false;
    for (const SampleHull* hull : {&a, &b}) {
      for (int c = 0; c < hull->count && !inside; ++c) {
        // Here slack works the other way from the plane test: a point 0.0005 outside the edge
        // still counts as inside and keeps the occluder.
        inside = Dot3(m, hull->points[c]) - offset >= least;
      }
    }
    if (!inside) return true;
  }
  return false;
}

// The least of n.(corner - origin) over the corners of patch.
double LeastAbove(const Patch& patch, Vec3 n, Vec3 origin) {
  // Starts at infinity, so a patch with no corners never reaches below a plane.
  double least = HUGE_VAL;
  for (int c = 0; c < patch.cornerCount; ++c)
    least = std::min(least, Above(patch.corners[c], n, origin));
  return least;
}

}  // namespace

double Above(Vec3 point, Vec3 n, Vec3 origin) {
  const Vec3 d = Sub(point, origin);
  return static_cast<double>(n.x) * d.x + static_cast<double>(n.y) * d.y +
         static_cast<double>(n.z) * d.z;
}

bool ReachesBelow(const Patch& patch, Vec3 n, Vec3 origin) {
  return LeastAbove(patch, n, origin) < -kPlaneSlack;
}

// With n = (0, 0, 1), an origin at z = 5 and a box from z = 4 to 8, the corner taken has z = 4 and
// lies at -1, so the answer is true.
bool BoxReachesBelow(const float* lo, const float* hi, Vec3 n, Vec3 origin) {
  // The corner of least Above: each rounding in Above keeps the order, so no corner
  // inside the box comes out lower.
  const Vec3 corner = {n.x >= 0.0f ? lo[0] : hi[0], n.y >= 0.0f ? lo[1] : hi[1],
                       n.z >= 0.0f ? lo[2] : hi[2]};
  return Above(corner, n, origin) < -kPlaneSlack;
}

PatchShapes MakePatchShapes(const PatchArray& patches, const BounceSamples& samples) {
  PatchShapes shapes;
  shapes.occluders.resize(patches.size());
  shapes.boxes.resize(patches.size());
  shapes.hulls.resize(patches.size());
  shapes.probes.resize(patches.size());
  // The vectors have their full size before the threads start, and each p writes only its own
  // entries, so no lock is needed. The hull comes before the probes, which are made from it.
  ParallelFor(patches.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      shapes.occluders[p] = OccluderOf(patches[p]);
      shapes.hulls[p] = SampleHullOf(patches[p]);
      shapes.probes[p].count = PairProbes(shapes.hulls[p], shapes.probes[p].points);
      // The samples of p run from first[p] up to first[p + 1], so first needs one entry more than
      // there are patches. A patch without samples keeps an empty box.
      for (std::size_t l = samples.first[p]; l < samples.first[p + 1]; ++l) {
        shapes.boxes[p].Add(samples.Position(p, l));
      }
    }
  });
  return shapes;
}

namespace {

// An empty box changes nothing here, as its infinite bounds lose every comparison.
Box BoxOfBoth(const Box& a, const Box& b) {
  Box both = a;
  for (int k = 0; k < 3; ++k) {
    both.lo[k] = std::min(both.lo[k], b.lo[k]);
    both.hi[k] = std::max(both.hi[k], b.hi[k]);
  }
  return both;
}

bool Meets(const CornerBounds& bounds, const Box& box, double margin) {
  for (int a = 0; a < 3; ++a) {
    // Touching counts as meeting: with box.hi at 10 and a margin of 0.001, bounds that start at
    // 10.0005 meet the box and bounds that start at 10.002 do not.
    if (bounds.lo[a] > box.hi[a] + margin || bounds.hi[a] < box.lo[a] - margin) return false;
  }
  return true;
}

SampleHull CornersOf(const Box& box) {
  SampleHull hull;
  for (int k = 0; k < 8; ++k) {
    // Bit a of k picks the high side of axis a: k = 5 (binary 101) gives high x, low y, high z.
    for (int a = 0; a < 3; ++a) hull.points[k][a] = (k >> a & 1) != 0 ? box.hi[a] : box.lo[a];
  }
  hull.count = 8;
  return hull;
}

}  // namespace

// The box must cover the samples of every emitter later given to PairOccluders with this group, as
// a patch dropped here is not looked at again.
void GatherGroupOccluders(const PatchTree& tree, const PatchArray& patches,
                          const PatchShapes& shapes, std::size_t r, const Box& box,
                          std::vector<std::int32_t>& group) {
  group.clear();
  const Patch& receiver = patches[r];
  const Vec3 nR = receiver.planeNormal;
  const Box& own = shapes.boxes[r];
  const Shaft shaft = MakeShaft(own.lo, own.hi, box.lo, box.hi);
  const SampleHull corners = CornersOf(box);
  // A node outside the shaft holds only patches outside it.
  const auto inShaft = [&shaft](const float* lo, const float* hi) {
    return !OutsideShaft(shaft, lo, hi, kPlaneSlack);
  };
  const auto consider = [&](std::int32_t o, std::int32_t) {
    const auto q = static_cast<std::size_t>(o);
    // Only r is left out by number. The group's emitters stay in, since one may stand in front of
    // another.
    if (q == r || !shapes.occluders[q].blocks) return;
    const CornerBounds& bounds = tree.cornerBounds[q];
    if (OutsideShaft(shaft, bounds.lo, bounds.hi, kPlaneSlack)) return;
    // The front of a patch is the side its planeNormal points away from, so a patch wholly behind
    // r or in its plane is dropped.
    if (!ReachesBelow(patches[q], nR, receiver.corners[0])) return;
    // The costliest test comes last, with the box's eight corners standing in for the emitters'
    // hulls.
    if (Misses(shapes.occluders[q], shapes.hulls[r], corners)) return;
    group.push_back(o);
  };
  // The walk visits only patches whose corner bounds are finite, so no other patch enters the
  // group.
  ForEachPatchNear(tree, BoxOfBoth(own, box), kPlaneSlack, inShaft, consider);
}

// The group must have been gathered for this same r: blocks, r itself and r's plane are not tested
// again. The box, shaft and hull tests are repeated because one emitter narrows them. The output
// must be a different vector from group, as it is cleared first.
void PairOccluders(const PatchTree& tree, const PatchArray& patches, const PatchShapes& shapes,
                   std::size_t r, std::size_t p, const std::vector<std::int32_t>& group,
                   std::vector<std::int32_t>& occluders) {
  occluders.clear();
  const Patch& emitter = patches[p];
  const Vec3 nL = emitter.planeNormal;
  const Box both = BoxOfBoth(shapes.boxes[r], shapes.boxes[p]);
  const Shaft shaft =
      MakeShaft(shapes.boxes[r].lo, shapes.boxes[r].hi, shapes.boxes[p].lo, shapes.boxes[p].hi);
  for (const std::int32_t o : group) {
    const auto q = static_cast<std::size_t>(o);
    if (q == p) continue;
    const CornerBounds& bounds = tree.cornerBounds[q];
    if (!Meets(bounds, both, kPlaneSlack)) continue;
    if (OutsideShaft(shaft, bounds.lo, bounds.hi, kPlaneSlack)) continue;
    if (!ReachesBelow(patches[q], nL, emitter.corners[0])) continue;
    if (Misses(shapes.occluders[q], shapes.hulls[r], shapes.hulls[p])) continue;
    occluders.push_back(o);
  }
}

// The kept shapes close up, so their places no longer match those in occluders. kept must not be
// the same vector as shapes, which is read after the clear.
void NarrowOccluders(const PatchTree& tree, const std::vector<std::int32_t>& occluders,
                     const std::vector<OccluderShape>& shapes, const Box& a, const Box& b,
                     std::vector<OccluderShape>& kept) {
  kept.clear();
  const Box both = BoxOfBoth(a, b);
  const Shaft shaft = MakeShaft(a.lo, a.hi, b.lo, b.hi);
  for (std::size_t k = 0; k < occluders.size(); ++k) {
    const CornerBounds& bounds = tree.cornerBounds[static_cast<std::size_t>(occluders[k])];
    if (!Meets(bounds, both, kPlaneSlack)) continue;
    if (OutsideShaft(shaft, bounds.lo, bounds.hi, kPlaneSlack)) continue;
    kept.push_back(shapes[k]);
  }
}

// The hull may have at most four points, as probes has room for those and the centre; the eight of
// CornersOf would not fit.
int PairProbes(const SampleHull& hull, Vec3 (&probes)[5]) {
  // Without this return an empty hull would yield one probe at the world's origin.
  if (hull.count == 0) return 0;
  double centre[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < hull.count; ++k) {
    for (int a = 0; a < 3; ++a) centre[a] += hull.points[k][a] / hull.count;
  }
  const auto at = [](const double* p) {
    return Vec3{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  };
  for (int k = 0; k < hull.count; ++k) {
    double moved[3];
    for (int a = 0; a < 3; ++a)
      moved[a] = hull.points[k][a] + 0.1 * (centre[a] - hull.points[k][a]);
    probes[k] = at(moved);
  }
  probes[hull.count] = at(centre);
  return hull.count + 1;
}

OccluderShape ShapeOf(const Occluder& o) {
  OccluderShape shape{};
  for (int a = 0; a < 3; ++a) shape.normal[a] = static_cast<float>(o.normal[a]);
  shape.offset = static_cast<float>(o.offset);
  for (int k = 0; k < 4; ++k) {
    if (k < o.cornerCount) {
      for (int a = 0; a < 3; ++a) shape.inward[k][a] = static_cast<float>(o.inward[k][a]);
      shape.edge[k] = static_cast<float>(o.edgeOffset[k]);
    } else {
      // A triangle's fourth lane keeps a zero normal, whose product with any finite point is 0.
      // That lies above -1, so by the comparison Misses makes, this lane has every point inside.
      shape.edge[k] = -1.0f;
    }
  }
  return shape;
}

}  // namespace baker
