#pragma once

// The shaft between two boxes: their convex hull, as the box of both cut by the
// planes that join the edges where one box stands out beyond the other. A box
// wholly outside it holds no point of any segment between the two boxes.

namespace baker {

struct Shaft {
  // Plane k: n[k][0] x[axes[k][0]] + n[k][1] x[axes[k][1]] <= offset[k] inside.
  double n[12][2] = {};
  int axes[12][2] = {};
  double offset[12] = {};
  int count = 0;
};

// lo and hi of two boxes, each three coordinates with lo <= hi.
inline Shaft MakeShaft(const double* aLo, const double* aHi, const double* bLo, const double* bHi) {
  Shaft shaft;
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      for (int si = 0; si < 2; ++si) {
        for (int sj = 0; sj < 2; ++sj) {
          // Side 1 is the high side of an axis.
          const auto bound = [](const double* lo, const double* hi, int axis, int side) {
            return side == 1 ? hi[axis] : lo[axis];
          };
          const auto beyond = [](double a, double b, int side) {
            return side == 1 ? a > b : a < b;
          };
          const double ai = bound(aLo, aHi, i, si), bi = bound(bLo, bHi, i, si);
          const double aj = bound(aLo, aHi, j, sj), bj = bound(bLo, bHi, j, sj);
          // Only where a stands out along one axis and b along the other.
          const bool aOutI = beyond(ai, bi, si), bOutI = beyond(bi, ai, si);
          const bool aOutJ = beyond(aj, bj, sj), bOutJ = beyond(bj, aj, sj);
          if (!((aOutI && bOutJ) || (bOutI && aOutJ))) continue;
          // The line through (ai, aj) and (bi, bj), its normal towards the corner.
          double ni = bj - aj;
          double nj = -(bi - ai);
          const double towards = (si == 1 ? 1.0 : -1.0) * ni + (sj == 1 ? 1.0 : -1.0) * nj;
          if (towards < 0.0) {
            ni = -ni;
            nj = -nj;
          }
          shaft.n[shaft.count][0] = ni;
          shaft.n[shaft.count][1] = nj;
          shaft.axes[shaft.count][0] = i;
          shaft.axes[shaft.count][1] = j;
          shaft.offset[shaft.count] = ni * ai + nj * aj;
          ++shaft.count;
        }
      }
    }
  }
  return shaft;
}

// Whether the box lo, hi lies wholly outside one of the shaft's cutting planes, by
// more than slack (world units).
inline bool OutsideShaft(const Shaft& shaft, const float* lo, const float* hi, double slack) {
  for (int k = 0; k < shaft.count; ++k) {
    const double ni = shaft.n[k][0];
    const double nj = shaft.n[k][1];
    const int i = shaft.axes[k][0];
    const int j = shaft.axes[k][1];
    const double least = ni * (ni > 0.0 ? lo[i] : hi[i]) + nj * (nj > 0.0 ? lo[j] : hi[j]);
    const double length = ni * ni + nj * nj;
    if (least > shaft.offset[k] &&
        (least - shaft.offset[k]) * (least - shaft.offset[k]) > slack * slack * length) {
      return true;
    }
  }
  return false;
}

}  // namespace baker
