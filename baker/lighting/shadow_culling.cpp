// Occluder culling for the shadow test.
//
// Why leaving an occluder out cannot change a lit flag: blocking is an OR over the
// occluders, so only occluders for which SegmentBlocked(d, o) is false for every
// tested d may go. Both tests below bound the single-precision arithmetic of
// SegmentBlocked itself, with u = 2^-24:
//
// 1. Plane test. When o's light-relative distance D is at most -0.001, a blocked
//    segment needs t = (-D) / ((-D) - (fl(n.d) - D)) in [0, 1). With -D > 0 that
//    requires the rounded denominator to be larger than -D, hence fl(n.d) - D < 0,
//    hence fl(n.d) < D: the point lies beyond o's plane as the rounded dot product
//    sees it. (At D = 0, t is 0 for any d, so a light on or near a plane is never
//    culled by this test.)
// 2. Edge test. A blocked segment needs fl(d.e_k) >= 0 for every edge k of o.
//
// A rounded dot product of three terms differs from the exact one by less than
// 4.1 u sum |a_c b_c| (including the rounding of d = lumel - light). The margins
// below are four times that, plus 1e-6, and every bound is evaluated in double
// precision, whose own error is far below the margins.
//
// Per light, the lumels that reach the shadow test have fl(d.d) <= 360000, so
// |d| <= 600.01. An occluder is left out for the whole light when no d in that ball
// can pass both tests (the ball cut by the half-space of test 1, against each edge
// plane of test 2). Per receiver, an occluder is left out when the box around the
// receiver's lumels lies entirely on the light's side of o's plane (test 1) or
// entirely outside one of o's edge planes (test 2); occluders that share a plane
// (tiles of one floor) take test 1 together. Anything not a number, infinite or
// degenerate keeps the occluder. Blocking is an OR, so the order in which the kept
// occluders are tested does not matter.

#include "baker/lighting/shadow_culling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

constexpr double kReach = 600.01;           // |d| of any lumel within range, rounded up
constexpr double kMinPlaneDistance = 1e-3;  // the plane test needs D <= -this
constexpr double kRelativeMargin = 1e-6;    // > 4 x 4.1 u
constexpr double kAbsoluteMargin = 1e-6;

Vec3d Widen(Vec3 v) {
  return {v.x, v.y, v.z};
}

double DotD(Vec3d a, Vec3d b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

double NormD(Vec3d a) {
  return std::sqrt(DotD(a, a));
}

// Largest e.d over the points d with |d| <= radius and n.d <= limit. n is not zero
// and limit > -radius |n| (the set is not empty).
double MaxOverCap(Vec3d e, Vec3d n, double limit, double radius) {
  double eLength = NormD(e);
  if (eLength == 0.0) return 0.0;
  double nLength = NormD(n);
  double eAlongN = DotD(e, n) / nLength;
  double cut = limit / nLength;  // the cap is n.d / |n| <= cut
  // The best point of the whole ball, radius e / |e|, may already lie in the cap.
  if (radius * eAlongN / eLength <= cut) return radius * eLength;
  // Otherwise the best point lies on the cutting disc.
  double discRadius = std::sqrt(std::max(0.0, radius * radius - cut * cut));
  double eAcross = std::sqrt(std::max(0.0, eLength * eLength - eAlongN * eAlongN));
  return eAlongN * cut + discRadius * eAcross;
}

// True when occluder o cannot block any lumel within range of the light.
bool CannotBlockInRange(const Patch& o) {
  double distance = o.lightDistance;
  if (std::isnan(distance)) return true;  // t is not a number for every d
  if (!(distance <= -kMinPlaneDistance)) return false;
  Vec3d n = Widen(o.lightNormal);
  double nLength = NormD(n);
  if (!(nLength > 0.0) || !std::isfinite(nLength)) return false;

  double limit = distance + kRelativeMargin * nLength * kReach + kAbsoluteMargin;
  if (limit < -kReach * nLength) return true;  // the plane lies out of reach
  for (int k = 0; k < o.cornerCount; ++k) {
    Vec3d e = Widen(o.edgeNormals[k]);
    double margin = kRelativeMargin * NormD(e) * kReach + kAbsoluteMargin;
    if (MaxOverCap(e, n, limit, kReach) < -margin) return true;
  }
  return false;
}

// The box around a receiver's lumel positions, relative to the light: its centre,
// and per axis its half size widened by the rounding margin of that axis.
struct LumelBox {
  Vec3d centre;
  Vec3d reach;
  bool usable = false;  // false when a position is not finite
};

LumelBox BoxAround(const Patch& receiver, Vec3 light) {
  LumelBox box;
  if (receiver.lumels.empty()) return box;
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const Lumel& lumel : receiver.lumels) {
    const float p[3] = {lumel.position.x, lumel.position.y, lumel.position.z};
    for (int c = 0; c < 3; ++c) {
      if (!std::isfinite(p[c])) return box;
      low[c] = std::min(low[c], static_cast<double>(p[c]));
      high[c] = std::max(high[c], static_cast<double>(p[c]));
    }
  }
  const double l[3] = {light.x, light.y, light.z};
  double centre[3];
  double reach[3];
  for (int c = 0; c < 3; ++c) {
    double lowRelative = low[c] - l[c];
    double highRelative = high[c] - l[c];
    centre[c] = 0.5 * (lowRelative + highRelative);
    double farthest = std::max(std::abs(lowRelative), std::abs(highRelative));
    reach[c] = 0.5 * (highRelative - lowRelative) + kRelativeMargin * farthest;
  }
  box.centre = {centre[0], centre[1], centre[2]};
  box.reach = {reach[0], reach[1], reach[2]};
  box.usable = true;
  return box;
}

// Bounds on fl(v.d) for every d = fl(lumel - light) of the box's lumels, rounding
// included: v.centre -/+ (sum |v_c| reach_c + kAbsoluteMargin).
double Spread(const LumelBox& box, Vec3d v) {
  return std::abs(v.x) * box.reach.x + std::abs(v.y) * box.reach.y + std::abs(v.z) * box.reach.z +
         kAbsoluteMargin;
}

bool EdgesRuleOut(const Vec3d (&edges)[4], int count, const LumelBox& box) {
  for (int k = 0; k < count; ++k) {
    const Vec3d& e = edges[k];
    if (DotD(e, box.centre) + Spread(box, e) < 0.0) return true;  // outside edge k everywhere
  }
  return false;
}

bool PlaneRulesOut(Vec3d normal, double distance, const LumelBox& box) {
  return DotD(normal, box.centre) - Spread(box, normal) >= distance;  // on the light's side
}

// Bit pattern of a light-relative plane, to gather occluders that share one.
struct PlaneKey {
  std::uint32_t words[4];
  bool operator==(const PlaneKey& other) const {
    return std::memcmp(words, other.words, sizeof words) == 0;
  }
};

struct PlaneKeyHash {
  std::size_t operator()(const PlaneKey& key) const {
    std::size_t hash = 0;
    for (std::uint32_t word : key.words) hash = hash * 1000003u ^ word;
    return hash;
  }
};

PlaneKey KeyOf(const Patch& patch) {
  PlaneKey key;
  const float values[4] = {patch.lightNormal.x, patch.lightNormal.y, patch.lightNormal.z,
                           patch.lightDistance};
  std::memcpy(key.words, values, sizeof key.words);
  return key;
}

}  // namespace

OccluderCulling::OccluderCulling(const std::vector<Patch>& patches, Vec3 light, ShadowCulling mode)
    : patches_(patches), light_(light), mode_(mode) {
  nearLight_.reserve(patches.size());
  std::unordered_map<PlaneKey, std::size_t, PlaneKeyHash> groupOf;
  for (std::size_t o = 0; o < patches.size(); ++o) {
    const Patch& patch = patches[o];
    if (mode_ == ShadowCulling::kOn && CannotBlockInRange(patch)) continue;
    nearLight_.push_back(o);
    if (mode_ != ShadowCulling::kOn) continue;

    auto [entry, added] = groupOf.try_emplace(KeyOf(patch), planes_.size());
    if (added) {
      PlaneGroup& group = planes_.emplace_back();
      group.normal = Widen(patch.lightNormal);
      group.distance = patch.lightDistance;
      group.testable = group.distance <= -kMinPlaneDistance;
    }
    Occluder& occluder = planes_[entry->second].members.emplace_back();
    occluder.index = o;
    occluder.edgeCount = patch.cornerCount;
    for (int k = 0; k < patch.cornerCount; ++k) occluder.edges[k] = Widen(patch.edgeNormals[k]);
  }
}

const std::vector<std::size_t>& OccluderCulling::ForReceiver(std::size_t receiver) {
  forReceiver_.clear();
  LumelBox box;
  if (mode_ == ShadowCulling::kOn) box = BoxAround(patches_[receiver], light_);
  if (!box.usable) {
    for (std::size_t o : nearLight_) {
      if (o != receiver) forReceiver_.push_back(o);
    }
    return forReceiver_;
  }
  for (const PlaneGroup& group : planes_) {
    if (group.testable && PlaneRulesOut(group.normal, group.distance, box)) continue;
    for (const Occluder& occluder : group.members) {
      if (occluder.index == receiver) continue;
      if (EdgesRuleOut(occluder.edges, occluder.edgeCount, box)) continue;
      forReceiver_.push_back(occluder.index);
    }
  }
  return forReceiver_;
}
