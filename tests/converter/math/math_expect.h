/*
 * Compares quaternions and matrices element by element with EXPECT_NEAR, so one mismatch is
 * recorded and the remaining elements are still checked. The orientation check settles the sign
 * first and then hands over to the plain quaternion check. Turn builds expected values in double
 * precision and narrows to float only in the returned record.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "converter/math/matrix.h"
#include "converter/math/quat.h"

using namespace converter;

inline void ExpectQuatNear(const Quat& actual, const Quat& expected, double tolerance = 1e-6) {
  EXPECT_NEAR(actual.w, expected.w, tolerance);
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// q and -q stand for the same orientation.
inline void ExpectSameOrientation(const Quat& actual, const Quat& expected,
                                  double tolerance = 1e-5) {
  const double dot =
      static_cast<double>(actual.w) * expected.w + static_cast<double>(actual.x) * expected.x +
      static_cast<double>(actual.y) * expected.y + static_cast<double>(actual.z) * expected.z;
  // With actual (-1, 0, 0, 0) and expected (1, 0, 0, 0) the dot is -1, so the comparison runs
  // against (-1, 0, 0, 0) and passes.
  const Quat signedExpected =
      dot < 0 ? Quat{-expected.w, -expected.x, -expected.y, -expected.z} : expected;
  ExpectQuatNear(actual, signedExpected, tolerance);
}

inline void ExpectMatrixNear(const Matrix3x4& actual, const Matrix3x4& expected,
                             double tolerance = 1e-6) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance)
          << "element (" << r << "," << c << ")";
    }
  }
}

// The rotation by angle (radians) about a unit axis.
inline Quat Turn(double angle, double ax, double ay, double az) {
  const double s = std::sin(angle / 2);
  return {static_cast<float>(std::cos(angle / 2)), static_cast<float>(s * ax),
          static_cast<float>(s * ay), static_cast<float>(s * az)};
}
