// Receivers a light leaves as they are.
//
// The light transfer skips a lumel, without writing its lit flag or its colour, when
// fl(d.d) > 360000, or (directed term) s = fl(u.D_L) < 0 or s t <= 0, or (point term)
// t = fl(u.N) < 0, where d = fl(X - P), k = fl(1 / fl(sqrt(fl(d.d)))), u = fl(k d). A
// lumel whose t is below 0 is skipped by both terms (s < 0, or s >= 0 and s t <= 0;
// not so for a direction that is not a number, where s t is not a number either), and
// one whose s is below 0 by the directed term, which is asked first.
//
// When is fl(u.v) < 0 sure, for a vector v (N, or D_L) with components of at most 1
// in size? Take a lumel within range, so that |d| <= 600.01 and k >= 1 / 600.02. With
// u = 2^-24, A = (X - P).v and S = sum |X_i - P_i| |v_i| (exact), each step moves the
// result by at most a few u of the sizes involved: d_i = (X_i - P_i)(1 + e), u_i =
// k d_i (1 + e'), and the three-term dot product adds at most 3u / (1 - 3u) of
// sum |u_i v_i|, plus 2^-149 for each product that underflows. So
//   fl(u.v) <= k (A + 6u (1 + 6u) S) + 3 2^-149 <= k (A + 1e-6 S) + 1e-44.
// With A + 1e-5 S < -1e-4 this is below -1e-4 / 600.02 + 1e-44 < 0; then also S >
// 1e-4, so some |X_i - P_i| exceeds 3e-5, d is not 0, fl(d.d) is a normal number and k
// is finite. Over a box of lumel positions A and S are largest at the corner that each
// term picks on its own, worked out in double precision (the 1e-5 margin is far above
// its rounding). A patch whose lumels all lie farther than 600.02 from the light has
// fl(d.d) >= 600.02^2 (1 - 3u) > 360000 for each of them.

#include "baker/lighting/shadow/receiver_cull.h"

#include <algorithm>
#include <cmath>

namespace baker {

namespace {

constexpr double kRelative = 1e-5;
constexpr double kAbsolute = 1e-4;
constexpr double kBeyondRange = 600.02;

bool AllBehind(const PatchTree::LumelBounds& bounds, Vec3 light, Vec3 v) {
  const double lo[3] = {bounds.lo.x, bounds.lo.y, bounds.lo.z};
  const double hi[3] = {bounds.hi.x, bounds.hi.y, bounds.hi.z};
  const double at[3] = {light.x, light.y, light.z};
  const double along[3] = {v.x, v.y, v.z};
  double largest = 0.0;  // A
  double size = 0.0;     // S
  for (int a = 0; a < 3; ++a) {
    if (!(std::abs(along[a]) <= 1.0)) return false;  // also when it is not a number
    const double low = lo[a] - at[a];
    const double high = hi[a] - at[a];
    largest += std::max(low * along[a], high * along[a]);
    size += std::max(std::abs(low), std::abs(high)) * std::abs(along[a]);
  }
  return largest + kRelative * size < -kAbsolute;
}

bool AllBeyondRange(const PatchTree::LumelBounds& bounds, Vec3 light) {
  const double lo[3] = {bounds.lo.x, bounds.lo.y, bounds.lo.z};
  const double hi[3] = {bounds.hi.x, bounds.hi.y, bounds.hi.z};
  const double at[3] = {light.x, light.y, light.z};
  double squared = 0.0;
  for (int a = 0; a < 3; ++a) {
    const double gap = at[a] < lo[a] ? lo[a] - at[a] : at[a] > hi[a] ? at[a] - hi[a] : 0.0;
    squared += gap * gap;
  }
  return squared > kBeyondRange * kBeyondRange;
}

}  // namespace

bool LightSkipsEveryLumel(const Patch& patch, const PatchTree::LumelBounds& bounds,
                          const BakeLight& light) {
  if (!bounds.finite || !(bounds.lo.x <= bounds.hi.x)) return false;
  if (AllBeyondRange(bounds, light.position)) return true;
  if ((light.kindBits & (kDirectedTerm | kPointTerm)) == 0) return false;
  const bool directed = (light.kindBits & kDirectedTerm) != 0;
  const Vec3 along = light.direction;
  if (directed && (std::isnan(along.x) || std::isnan(along.y) || std::isnan(along.z))) {
    return false;
  }
  if (bounds.planeNormals && AllBehind(bounds, light.position, patch.planeNormal)) return true;
  return directed && AllBehind(bounds, light.position, along);
}

}  // namespace baker
