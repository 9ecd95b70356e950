#pragma once

namespace converter {

// Affine 3x4 matrices: three rows of four floats, translation in column 3. A point
// is a column vector: p' = M * (p, 1).
struct Matrix3x4 {
  float m[3][4];
};

// Points are three doubles.
struct Point3 {
  double x, y, z;
};

void MatrixIdentity(Matrix3x4& m);
void MatrixCopy(const Matrix3x4& src, Matrix3x4& dst);
// out = a * b: b applied first. May alias.
void MatrixMultiply(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out);
// May alias.
void MatrixTransformPoint(const Matrix3x4& m, const Point3& in, Point3& out);
// Rows scaled by 1 / their squared length: true; the identity for a zero row: false.
// May alias.
[[nodiscard]] bool MatrixInvertAxes(const Matrix3x4& m, Matrix3x4& out);
void MatrixScaling(double sx, double sy, double sz, Matrix3x4& out);
void MatrixSwapYZ(Matrix3x4& m);

}  // namespace converter
