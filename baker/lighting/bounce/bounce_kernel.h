#pragma once

// The share of one emitting point's light that one receiving point gets, without the
// shadow test: both searches of bounce.h take it from here.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "baker/lighting/light_transfer.h"
#include "baker/lighting/lumel_grid.h"
#include "baker/lighting/vec3.h"

namespace baker {

// w cos_L cos_R / (pi r^2 + w) of a point at xL with normal nL and weight w, seen
// from xR with normal nR, or 0 beyond 600 units, at the same place, or facing away.
// d = xR - xL and its square are single precision as for the lights; the rest is
// double.
inline double BounceFactor(Vec3 xR, Vec3 nR, Vec3 xL, Vec3 nL, double w) {
  const Vec3 d = Sub(xR, xL);
  const float d2 = Dot(d, d);
  if (!(d2 <= kRangeSquared) || d2 == 0.0f) return 0.0;
  const double r2 = d2;
  const double inverse = 1.0 / std::sqrt(r2);
  const double ux = d.x * inverse, uy = d.y * inverse, uz = d.z * inverse;
  const double cosL = -(nL.x * ux + nL.y * uy + nL.z * uz);
  const double cosR = nR.x * ux + nR.y * uy + nR.z * uz;
  if (!(cosL > 0.0) || !(cosR > 0.0)) return 0.0;
  return w * cosL * cosR / (std::numbers::pi * r2 + w);
}

// A patch's texture colour clamped to [0, 1], channel by channel.
inline Colour Reflectance(const Colour& texture) {
  const auto clamp = [](float c) { return c > 0.0f ? std::min(c, 1.0f) : 0.0f; };
  return {clamp(texture.red), clamp(texture.green), clamp(texture.blue)};
}

inline Colour Product(const Colour& a, const Colour& b) {
  return {a.red * b.red, a.green * b.green, a.blue * b.blue};
}

}  // namespace baker
