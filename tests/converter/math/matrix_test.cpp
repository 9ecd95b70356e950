/*
 * Exercises the 3x4 matrix functions on small matrices with hand-worked results, mostly with a
 * tolerance of 0 because the inputs give exact results. A matrix holds three rows whose fourth
 * column is the translation, and points are treated as columns. Output matrices are often filled
 * with other values first, so that an element left unwritten shows up. Several results are also
 * checked by sending a point through them and comparing with a separately computed one.
 */
#include "converter/math/matrix.h"

#include <gtest/gtest.h>

#include "tests/converter/math/math_expect.h"

using namespace converter;

namespace {

const Matrix3x4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
// A quarter turn about z.
const Matrix3x4 kTurnZ = {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}};
const Matrix3x4 kShift123 = {{{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, 1, 3}}};
// No two elements share a value, so a swapped, skipped or misplaced element changes the result.
const Matrix3x4 kGeneral = {{{1, 2, 3, 4}, {-5, 6, 7, 8}, {9, -10, 11, 12}}};

// The by-value p serves as both input and output, so this relies on MatrixTransformPoint allowing
// the two to be the same object.
Point3 Apply(const Matrix3x4& m, Point3 p) {
  MatrixTransformPoint(m, p, p);
  return p;
}

TEST(MatrixTest, IdentityComesFromTheTable) {
  Matrix3x4 m = kGeneral;
  MatrixIdentity(m);
  ExpectMatrixNear(m, kIdentity, 0);
  Matrix3x4 copy = kIdentity;
  MatrixCopy(kGeneral, copy);
  ExpectMatrixNear(copy, kGeneral, 0);
}

TEST(MatrixTest, MultiplyAppliesTheSecondArgumentFirst) {
  struct Case {
    const char* name;
    Matrix3x4 a, b, expected;
  };
  const Case cases[] = {
      {"identity * m", kIdentity, kGeneral, kGeneral},
      {"m * identity", kGeneral, kIdentity, kGeneral},
      // Translation after rotation: the rotation's linear part, translation (1, 2, 3).
      {"translate * rotate", kShift123, kTurnZ, {{{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}}}},
      // Rotation after translation: the translation is turned, r * (1, 2, 3) = (-2, 1, 3).
      {"rotate * translate", kTurnZ, kShift123, {{{0, -1, 0, -2}, {1, 0, 0, 1}, {0, 0, 1, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix3x4 out;
    MatrixMultiply(c.a, c.b, out);
    ExpectMatrixNear(out, c.expected, 0);
  }

  // For any two matrices: (a * b) p = a (b p).
  const Matrix3x4 b = {{{0.5f, 0, 1, -2}, {0, 2, 0, 1}, {-1, 0, 0.25f, 3}}};
  // The elements are small binary fractions, so rounding does not blur the comparison. Here b p is
  // (-0.5, -3, 1.6875), and x comes to 2.5625 by either route.
  Matrix3x4 ab;
  MatrixMultiply(kGeneral, b, ab);
  const Point3 p = {1.5, -2, 0.75};
  const Point3 chained = Apply(kGeneral, Apply(b, p));
  const Point3 direct = Apply(ab, p);
  EXPECT_DOUBLE_EQ(direct.x, chained.x);
  EXPECT_DOUBLE_EQ(direct.y, chained.y);
  EXPECT_DOUBLE_EQ(direct.z, chained.z);
}

TEST(MatrixTest, MayAliasInputAndOutput) {
  const Matrix3x4 b = {{{0.5f, 0, 1, -2}, {0, 2, 0, 1}, {-1, 0, 0.25f, 3}}};
  Matrix3x4 expected;
  MatrixMultiply(kGeneral, b, expected);
  // Each side is aliased on its own because they break differently: writing into left spoils the
  // row still being read, writing into right spoils the columns that later rows need.
  Matrix3x4 left = kGeneral, right = b;
  MatrixMultiply(left, b, left);
  MatrixMultiply(kGeneral, right, right);
  ExpectMatrixNear(left, expected, 0);
  ExpectMatrixNear(right, expected, 0);

  const Point3 in = {1, 2, 3};
  Point3 separate;
  MatrixTransformPoint(kGeneral, in, separate);
  Point3 inPlace = in;
  MatrixTransformPoint(kGeneral, inPlace, inPlace);
  EXPECT_EQ(inPlace.x, separate.x);
  EXPECT_EQ(inPlace.y, separate.y);
  EXPECT_EQ(inPlace.z, separate.z);
  // Each sum is a row times (1, 2, 3) plus that row's translation: 18, 36 and 34.
  EXPECT_EQ(separate.x, 1 + 4 + 9 + 4);
  EXPECT_EQ(separate.y, -5 + 12 + 21 + 8);
  EXPECT_EQ(separate.z, 9 - 20 + 33 + 12);
}

TEST(MatrixTest, InvertAxesScalesRowsAndKeepsTranslation) {
  struct Case {
    const char* name;
    Matrix3x4 in;
    bool inverted;
    Matrix3x4 expected;
  };
  const Case cases[] = {
      {"scaled axes",
       {{{2, 0, 0, 1}, {0, 4, 0, 2}, {0, 0, 0.5f, 3}}},
       true,
       {{{0.5f, 0, 0, 1}, {0, 0.25f, 0, 2}, {0, 0, 2, 3}}}},
      {"zero first row", {{{0, 0, 0, 1}, {0, 4, 0, 2}, {0, 0, 0.5f, 3}}}, false, kIdentity},
      {"zero second row", {{{2, 0, 0, 1}, {0, 0, 0, 2}, {0, 0, 0.5f, 3}}}, false, kIdentity},
      {"zero third row", {{{2, 0, 0, 1}, {0, 4, 0, 2}, {0, 0, 0, 3}}}, false, kIdentity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row is divided by its squared length, so (0, 4, 0) becomes 4 / 16 = 0.25. A zero row
    // gives false and a full identity, which also replaces the translation.
    Matrix3x4 out = kGeneral;
    EXPECT_EQ(MatrixInvertAxes(c.in, out), c.inverted);
    ExpectMatrixNear(out, c.expected, 0);
    Matrix3x4 inPlace = c.in;
    EXPECT_EQ(MatrixInvertAxes(inPlace, inPlace), c.inverted);
    ExpectMatrixNear(inPlace, c.expected, 0);
  }

  // Orthogonal rows of length 2 (object axes): the linear part of the result undoes the
  // matrix that has those rows as its columns.
  const Matrix3x4 axes = {{{0, 2, 0, 5}, {-2, 0, 0, 6}, {0, 0, 2, 7}}};
  Matrix3x4 inverse;
  ASSERT_TRUE(MatrixInvertAxes(axes, inverse));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      // Indexing axes by [c][k] reads its rows as columns. For r = c = 0 this is (0, 0.5, 0) times
      // (0, 2, 0), which is 1.
      for (int k = 0; k < 3; ++k) sum += inverse.m[r][k] * axes.m[c][k];
      EXPECT_DOUBLE_EQ(sum, r == c ? 1.0 : 0.0);
    }
    EXPECT_EQ(inverse.m[r][3], axes.m[r][3]);
  }
}

TEST(MatrixTest, ScalingRoundsToSinglePrecision) {
  Matrix3x4 out = kGeneral;
  // The double 0.1 must be stored as exactly 0.1f, and the old translation must be cleared.
  MatrixScaling(2, 0.1, -3, out);
  ExpectMatrixNear(out, {{{2, 0, 0, 0}, {0, 0.1f, 0, 0}, {0, 0, -3, 0}}}, 0);
}

TEST(MatrixTest, SwapYZExchangesAxesAndRestoresWhenAppliedTwice) {
  Matrix3x4 m = kGeneral;
  MatrixSwapYZ(m);
  // (a b c d / e f g h / i j k l) becomes (a c b d / i k j l / e g f h).
  ExpectMatrixNear(m, {{{1, 3, 2, 4}, {9, 11, -10, 12}, {-5, 7, 6, 8}}}, 0);

  // The same map in swapped coordinates: M' swap(p) = swap(M p).
  const Point3 p = {1, -2, 3};
  const Point3 original = Apply(kGeneral, p);
  // The original result is (10, 12, 74), so the swapped one must be (10, 74, 12).
  const Point3 swapped = Apply(m, {p.x, p.z, p.y});
  EXPECT_EQ(swapped.x, original.x);
  EXPECT_EQ(swapped.y, original.z);
  EXPECT_EQ(swapped.z, original.y);

  MatrixSwapYZ(m);
  ExpectMatrixNear(m, kGeneral, 0);
}

}  // namespace
