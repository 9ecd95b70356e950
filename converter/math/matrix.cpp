/*
 * Works on 3x4 affine matrices kept in floats, doing products and point transforms in double and
 * rounding matrix elements only when they are stored. Results that depend on several input
 * elements are gathered in locals first, which is what lets output and input be one object.
 */
#include "converter/math/matrix.h"

namespace converter {

namespace {

constexpr Matrix3x4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

}  // namespace

void MatrixIdentity(Matrix3x4& m) {
  m = kIdentity;
}

void MatrixCopy(const Matrix3x4& src, Matrix3x4& dst) {
  dst = src;
}

void MatrixMultiply(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out) {
  Matrix3x4 r;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      double sum = static_cast<double>(a.m[row][0]) * b.m[0][col] +
                   static_cast<double>(a.m[row][1]) * b.m[1][col] +
                   static_cast<double>(a.m[row][2]) * b.m[2][col];
      if (col == 3) sum += a.m[row][3];
      r.m[row][col] = static_cast<float>(sum);
    }
  }
  out = r;
}

void MatrixTransformPoint(const Matrix3x4& m, const Point3& in, Point3& out) {
  const double x = in.x, y = in.y, z = in.z;
  double r[3];
  for (int row = 0; row < 3; ++row) {
    r[row] = m.m[row][0] * x + m.m[row][1] * y + m.m[row][2] * z + m.m[row][3];
  }
  out = {r[0], r[1], r[2]};
}

// For rows at right angles this gives the transposed inverse of the 3x3 part: a row (2, 0, 0) has
// s = 4 and becomes (0.5, 0, 0). The translation is copied as it is, not inverted.
bool MatrixInvertAxes(const Matrix3x4& m, Matrix3x4& out) {
  Matrix3x4 r;
  for (int row = 0; row < 3; ++row) {
    const double s = static_cast<double>(m.m[row][0]) * m.m[row][0] +
                     static_cast<double>(m.m[row][1]) * m.m[row][1] +
                     static_cast<double>(m.m[row][2]) * m.m[row][2];
    if (s == 0) {
      out = kIdentity;
      return false;
    }
    const double f = 1.0 / s;
    for (int col = 0; col < 3; ++col) r.m[row][col] = static_cast<float>(m.m[row][col] * f);
    r.m[row][3] = m.m[row][3];
  }
  out = r;
  return true;
}

void MatrixScaling(double sx, double sy, double sz, Matrix3x4& out) {
  out = kIdentity;
  out.m[0][0] = static_cast<float>(sx);
  out.m[1][1] = static_cast<float>(sy);
  out.m[2][2] = static_cast<float>(sz);
}

// Exchanges columns 1 and 2, then rows 1 and 2, so the same transform is expressed with Y and Z
// swapped on both input and output. The translation changes in the row pass only, and a second
// call restores m.
void MatrixSwapYZ(Matrix3x4& m) {
  for (auto& row : m.m) {
    const float t = row[1];
    row[1] = row[2];
    row[2] = t;
  }
  for (int col = 0; col < 4; ++col) {
    const float t = m.m[1][col];
    m.m[1][col] = m.m[2][col];
    m.m[2][col] = t;
  }
}

}  // namespace converter
