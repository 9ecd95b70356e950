#pragma once

#include "converter/math/matrix.h"

namespace converter {

// Rotation quaternion, scalar first.
struct Quat {
  float w, x, y, z;
};

// Angle (radians) and axis; the shape of a Quat.
struct AngleAxis {
  float angle, x, y, z;
};

// The single-precision pi / 2 and the pi of the interpolation.
constexpr double kHalfPi = 1.5707963705062866;
constexpr double kPi = 3.14159265359;

void QuatSwapYZ(Quat& q);
void QuatSwapYZ(AngleAxis& a);
void QuatFromAngleAxis(float angle, float ax, float ay, float az, Quat& out);
void SetAngleAxis(float angle, float ax, float ay, float az, AngleAxis& out);
void QuatIdentity(Quat& q);
void QuatCopy(const Quat& src, Quat& dst);
void QuatCopy(const AngleAxis& src, AngleAxis& dst);
// Hamilton product a (x) b. May alias, as may every operation with an out below.
void QuatMultiply(const Quat& a, const Quat& b, Quat& out);
float QuatLength(const Quat& q);
float QuatDot(const Quat& a, const Quat& b);
float QuatCosAngle(const Quat& a, const Quat& b);
void QuatScale(const Quat& q, float s, Quat& out);
void QuatNormalize(const Quat& q, Quat& out);
void QuatInverse(const Quat& q, Quat& out);
void QuatUnitInverse(const Quat& q, Quat& out);
void QuatExp(const Quat& q, Quat& out);
void QuatLog(const Quat& q, Quat& out);
void QuatLogRatio(const Quat& a, const Quat& b, Quat& out);
void QuatSlerpShortest(const Quat& a, const Quat& b, float spins, float t, Quat& out);
void QuatSlerpDirect(const Quat& a, const Quat& b, float spins, float t, Quat& out);
void QuatToMatrix(const Quat& q, Matrix3x4& m);

}  // namespace converter
