#pragma once

#include <cmath>

namespace baker {

// Set with -ffp-contract=off by the baker_lighting target for everything that links
// it: contracted arithmetic here would bake different texels.
#if !defined(KS_NO_FP_CONTRACTION)
#error "the lighting arithmetic needs -ffp-contract=off: link the target to baker_lighting"
#endif

// Single-precision vector math of the baker. Every operation is spelled out
// component by component, left to right, so that each rounding step is the one the
// lighting formulas name (the library is built without floating-point contraction).
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

inline Vec3 Add(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline Vec3 Sub(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vec3 Scale(Vec3 a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}

inline Vec3 Negate(Vec3 a) {
  return {-a.x, -a.y, -a.z};
}

inline float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// a x b = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Length(Vec3 a) {
  return std::sqrt(Dot(a, a));
}

// a divided by its length; the zero vector when the length is exactly 0.
inline Vec3 DivideByLength(Vec3 a) {
  float length = Length(a);
  if (length == 0.0f) return {};
  return {a.x / length, a.y / length, a.z / length};
}

}  // namespace baker
