/*
 * Does the quaternion arithmetic behind rotation keys, taking and giving floats but working in
 * double in between. The two slerps share ArcWeights and Blend and differ in whether b may be
 * negated to take the shorter arc. QuatLogRatio turns the step between two orientations into a
 * vector that can be scaled and added, and QuatExp turns such a vector back into a rotation. Where
 * a zero quaternion would mean a division by zero, a fixed value is given instead.
 */
#include "converter/math/quat.h"

#include <cmath>

namespace converter {

namespace {

constexpr Quat kIdentityQuat = {1, 0, 0, 0};

double DotD(const Quat& a, const Quat& b) {
  return static_cast<double>(a.w) * b.w + static_cast<double>(a.x) * b.x +
         static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

double LengthD(const Quat& q) {
  return std::sqrt(DotD(q, q));
}

double VectorLengthD(const Quat& q) {
  return std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                   static_cast<double>(q.z) * q.z);
}

Quat Blend(const Quat& a, double ka, const Quat& b, double kb) {
  return {static_cast<float>(ka * a.w + kb * b.w), static_cast<float>(ka * a.x + kb * b.x),
          static_cast<float>(ka * a.y + kb * b.y), static_cast<float>(ka * a.z + kb * b.z)};
}

// The weights of a spherical interpolation over the arc theta with cos theta = d, where
// 1 - |d| is at least 1e-6 (so the single-precision sine below is never 0).
void ArcWeights(float d, float spins, float t, double& k0, double& k1) {
  const double theta = std::acos(static_cast<double>(d));
  const float s = static_cast<float>(std::sin(theta));
  // Each spin adds half a turn of arc, which is a full turn of the rotation, since a quaternion
  // holds half the angle. With spins = 1 and t = 1, k0 is about 0 and k1 about -1: the result is
  // -b, the same rotation as b.
  const float phi = static_cast<float>((theta + spins * kPi) * t);
  k0 = std::sin(theta - phi) / s;
  k1 = std::sin(static_cast<double>(phi)) / s;
}

}  // namespace

void QuatSwapYZ(Quat& q) {
  const float t = q.y;
  q.y = q.z;
  q.z = t;
}

void QuatSwapYZ(AngleAxis& a) {
  const float t = a.y;
  a.y = a.z;
  a.z = t;
}

void QuatFromAngleAxis(float angle, float ax, float ay, float az, Quat& out) {
  // The axis is used as given, so the result has unit length only for a unit axis.
  const double h = angle * 0.5;
  const float s = static_cast<float>(std::sin(h));
  out = {static_cast<float>(std::cos(h)), s * ax, s * ay, s * az};
}

void SetAngleAxis(float angle, float ax, float ay, float az, AngleAxis& out) {
  out = {angle, ax, ay, az};
}

void QuatIdentity(Quat& q) {
  q = kIdentityQuat;
}

void QuatCopy(const Quat& src, Quat& dst) {
  dst = src;
}

void QuatCopy(const AngleAxis& src, AngleAxis& dst) {
  dst = src;
}

void QuatMultiply(const Quat& a, const Quat& b, Quat& out) {
  // Copying every element first lets out be a or b, as QuatLogRatio needs when it multiplies into
  // p.
  const double aw = a.w, ax = a.x, ay = a.y, az = a.z;
  const double bw = b.w, bx = b.x, by = b.y, bz = b.z;
  out = {static_cast<float>(aw * bw - ax * bx - ay * by - az * bz),
         static_cast<float>(aw * bx + ax * bw + ay * bz - az * by),
         static_cast<float>(aw * by - ax * bz + ay * bw + az * bx),
         static_cast<float>(aw * bz + ax * by - ay * bx + az * bw)};
}

float QuatLength(const Quat& q) {
  return static_cast<float>(LengthD(q));
}

float QuatDot(const Quat& a, const Quat& b) {
  return static_cast<float>(DotD(a, b));
}

float QuatCosAngle(const Quat& a, const Quat& b) {
  const double denominator = static_cast<double>(QuatLength(a)) * LengthD(b);
  // A zero quaternion has no direction; its dot product with anything is 0 as well.
  if (denominator == 0) return 0.0f;
  return static_cast<float>(DotD(a, b) / denominator);
}

void QuatScale(const Quat& q, float s, Quat& out) {
  out = {s * q.w, s * q.x, s * q.y, s * q.z};
}

void QuatNormalize(const Quat& q, Quat& out) {
  const double length = LengthD(q);
  if (length == 0) {
    out = kIdentityQuat;
    return;
  }
  const float s = static_cast<float>(1.0 / length);
  if (std::isfinite(s)) {
    QuatScale(q, s, out);
  } else {
    // So short that its reciprocal length overflows a float: divide directly.
    out = Blend(q, 1.0 / length, q, 0.0);
  }
}

void QuatInverse(const Quat& q, Quat& out) {
  const double n = DotD(q, q);
  if (n == 0) {
    out = kIdentityQuat;
    return;
  }
  const double f = 1.0 / n;
  out = {static_cast<float>(f * q.w), static_cast<float>(-f * q.x), static_cast<float>(-f * q.y),
         static_cast<float>(-f * q.z)};
}

void QuatUnitInverse(const Quat& q, Quat& out) {
  Quat u;
  QuatNormalize(q, u);
  out = {u.w, -u.x, -u.y, -u.z};
}

void QuatExp(const Quat& q, Quat& out) {
  const double a = VectorLengthD(q);
  // sin(a) / a tends to 1 as a goes to 0, so a zero vector gives the identity. q.w plays no part.
  const double k = a > 0 ? std::sin(a) / a : 1.0;
  out = {static_cast<float>(std::cos(a)), static_cast<float>(k * q.x), static_cast<float>(k * q.y),
         static_cast<float>(k * q.z)};
}

void QuatLog(const Quat& q, Quat& out) {
  // The angle multiplies the vector part as it stands, without the division by its length that
  // QuatLogRatio makes. For w = 0 and a unit axis the result is pi / 2 times the axis.
  const double angle = q.w == 0 ? kHalfPi : std::atan(VectorLengthD(q) / q.w);
  out = {0.0f, static_cast<float>(angle * q.x), static_cast<float>(angle * q.y),
         static_cast<float>(angle * q.z)};
}

void QuatLogRatio(const Quat& a, const Quat& b, Quat& out) {
  // Without a direction on either side there is no turn between them.
  if (LengthD(a) == 0 || LengthD(b) == 0) {
    out = {0, 0, 0, 0};
    return;
  }
  Quat p;
  QuatInverse(a, p);
  QuatMultiply(p, b, p);
  const float h = static_cast<float>(VectorLengthD(p));
  const float c = QuatCosAngle(a, b);
  // For c other than 0, negating b flips both the angle and p, so the logarithm stays the same. If
  // h is 0 the vector part is 0 too, and the result is 0 without the division.
  double angle = c == 0 ? kHalfPi : std::atan(static_cast<double>(h) / c);
  if (h != 0) angle /= h;
  out = {0.0f, static_cast<float>(angle * p.x), static_cast<float>(angle * p.y),
         static_cast<float>(angle * p.z)};
}

void QuatSlerpShortest(const Quat& a, const Quat& b, float spins, float t, Quat& out) {
  float d = static_cast<float>(DotD(a, b));
  double sign = 1;
  // b and -b are the same rotation, so a negative d is made positive and b's weight negated, which
  // keeps theta at or below pi / 2.
  if (d < 0) {
    d = -d;
    sign = -1;
  }
  double k0 = 1.0 - t, k1 = t;
  // Nearly parallel inputs would divide by a sine close to 0, so the linear weights stay in use,
  // and spins has no part in them.
  if (!(1.0 - d < 1e-6)) ArcWeights(d, spins, t, k0, k1);
  out = Blend(a, k0, b, k1 * sign);
}

void QuatSlerpDirect(const Quat& a, const Quat& b, float spins, float t, Quat& out) {
  const float d = static_cast<float>(DotD(a, b));
  double k0 = 1.0 - t, k1 = t;
  // b is not negated here, so for d below 0 theta lies between pi / 2 and pi. The fabs also
  // catches nearly opposite inputs, whose sine is close to 0 as well.
  if (!(1.0 - std::fabs(d) < 1e-6)) ArcWeights(d, spins, t, k0, k1);
  out = Blend(a, k0, b, k1);
}

void QuatToMatrix(const Quat& q, Matrix3x4& m) {
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  const double x2 = 2 * x, y2 = 2 * y, z2 = 2 * z;
  const double xx = x2 * x, yy = y2 * y, zz = z2 * z;
  const double xy = y2 * x, xz = z2 * x, yz = z2 * y;
  const double wx = x2 * w, wy = y2 * w, wz = z2 * w;
  // These terms give a rotation only for a unit q. A quarter turn about z, (0.7071, 0, 0, 0.7071),
  // has zz = wz = 1, so column 0 is (0, 1, 0): x goes to y.
  const double r[3][3] = {{1 - (yy + zz), xy - wz, xz + wy},
                          {xy + wz, 1 - (xx + zz), yz - wx},
                          {xz - wy, yz + wx, 1 - (xx + yy)}};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) m.m[row][col] = static_cast<float>(r[row][col]);
    m.m[row][3] = 0.0f;
  }
}

}  // namespace converter
