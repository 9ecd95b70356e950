/*
 * Builds, chains, applies and checks double-precision affine matrices, and normalises and blends
 * quaternions. A matrix starts from translation, rotation and scale or from a column-major array;
 * products combine matrices and points go through the result. A blended quaternion comes out at
 * unit length, as AffineFromTrs needs it. Nothing here keeps state between calls.
 */
#include "converter/gltf/gltf_transform.h"

#include <algorithm>
#include <cmath>

namespace converter::gltf {

void AffineIdentity(Affine& out) {
  out = Affine{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

void AffineMultiply(const Affine& a, const Affine& b, Affine& out) {
  // Built in a local, so out may be the same object as a or b.
  Affine r;
  for (int row = 0; row < 3; ++row) {
    for (int c = 0; c < 4; ++c) {
      r.m[row][c] = a.m[row][0] * b.m[0][c] + a.m[row][1] * b.m[1][c] + a.m[row][2] * b.m[2][c];
    }
    // The unstored last row of b is (0, 0, 0, 1), so a's own translation adds to column 3 alone.
    r.m[row][3] += a.m[row][3];
  }
  out = r;
}

void AffineFromTrs(const double translation[3], const double rotation[4], const double scale[3],
                   Affine& out) {
  const double x = rotation[0], y = rotation[1], z = rotation[2], w = rotation[3];
  const double r[3][3] = {
      {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)},
  };
  for (int row = 0; row < 3; ++row) {
    // Scaling the columns applies the scale before the rotation: scale (2, 1, 1) doubles column 0
    // only.
    for (int c = 0; c < 3; ++c) out.m[row][c] = r[row][c] * scale[c];
    out.m[row][3] = translation[row];
  }
}

void AffineFromColumnMajor(const std::array<double, 16>& matrix, Affine& out) {
  for (int row = 0; row < 3; ++row) {
    // The translation comes from elements 12, 13 and 14.
    for (int c = 0; c < 4; ++c) out.m[row][c] = matrix[static_cast<std::size_t>(c * 4 + row)];
  }
}

void AffineTransformPoint(const Affine& m, const double in[3], double out[3]) {
  const double x = in[0], y = in[1], z = in[2];
  for (int row = 0; row < 3; ++row) {
    out[row] = m.m[row][0] * x + m.m[row][1] * y + m.m[row][2] * z + m.m[row][3];
  }
}

bool AffineIsFinite(const Affine& m) {
  for (const auto& row : m.m) {
    for (double value : row) {
      if (!std::isfinite(value)) return false;
    }
  }
  return true;
}

void QuatNormalise(double q[4]) {
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // The negated test also catches a NaN length.
  if (!(length > 0.0) || !std::isfinite(length)) {
    q[0] = q[1] = q[2] = 0.0;
    q[3] = 1.0;
    return;
  }
  for (int i = 0; i < 4; ++i) q[i] /= length;
}

void QuatSlerpShortestArc(const double aIn[4], const double bIn[4], double t, double out[4]) {
  // Keys of real files are not always of unit length.
  double a[4], b[4];
  std::copy_n(aIn, 4, a);
  std::copy_n(bIn, 4, b);
  QuatNormalise(a);
  QuatNormalise(b);
  double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same rotation, so a negative dot product flips b to take the shorter way
  // round.
  const double sign = d < 0.0 ? -1.0 : 1.0;
  d *= sign;
  double k0 = 1.0 - t, k1 = t;
  // Nearly equal rotations: the straight blend, which the normalisation corrects.
  if (d < 1.0 - 1e-9) {
    // Only reached when theta is clearly above 0, since s divides below. For rotations 90 degrees
    // apart theta is 45 degrees, and t = 0.5 gives k0 = k1 = 0.541.
    const double theta = std::acos(std::min(d, 1.0));
    const double s = std::sin(theta);
    k0 = std::sin((1.0 - t) * theta) / s;
    k1 = std::sin(t * theta) / s;
  }
  for (int i = 0; i < 4; ++i) out[i] = k0 * a[i] + sign * k1 * b[i];
  QuatNormalise(out);
}

}  // namespace converter::gltf
