#pragma once

// The glTF reader's transforms in double precision: affine 3x4 matrices (rows,
// translation in column 3, as Matrix3x4) and quaternions in glTF's order x, y, z, w.

#include <array>

namespace converter::gltf {

struct Affine {
  double m[3][4];
};

void AffineIdentity(Affine& out);
// out = a * b: b applied first.
void AffineMultiply(const Affine& a, const Affine& b, Affine& out);
// T * R * S of a translation, a unit quaternion (x, y, z, w) and a scale.
void AffineFromTrs(const double translation[3], const double rotation[4], const double scale[3],
                   Affine& out);
// A column-major 4x4 matrix; its last row is taken as (0, 0, 0, 1).
void AffineFromColumnMajor(const std::array<double, 16>& matrix, Affine& out);
void AffineTransformPoint(const Affine& m, const double in[3], double out[3]);
bool AffineIsFinite(const Affine& m);

// q scaled to unit length; a quaternion of no length becomes the identity.
void QuatNormalise(double q[4]);
// The rotation from a to b along the shorter arc at t (0: a, 1: b), normalised.
void QuatSlerpShortestArc(const double a[4], const double b[4], double t, double out[4]);

}  // namespace converter::gltf
