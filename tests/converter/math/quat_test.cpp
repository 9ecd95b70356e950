#include "converter/math/quat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/converter/math/math_expect.h"

using namespace converter;

namespace {

const double kDeg = 3.14159265358979323846 / 180;
const Quat kOne = {1, 0, 0, 0};
const Quat kQuarterZ = Turn(90 * kDeg, 0, 0, 1);  // (cos 45, 0, 0, sin 45)

bool IsFinite(const Quat& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

TEST(QuatTest, BuildsAndSwapsRecords) {
  Quat q;
  QuatFromAngleAxis(static_cast<float>(90 * kDeg), 0, 0, 1, q);
  ExpectQuatNear(q, kQuarterZ);
  // The axis is not normalised; the sine of the half angle is a float before the product.
  QuatFromAngleAxis(1.0f, 0, 0, 3, q);
  EXPECT_EQ(q.z, static_cast<float>(std::sin(0.5)) * 3.0f);
  EXPECT_EQ(q.w, static_cast<float>(std::cos(0.5)));

  QuatIdentity(q);
  ExpectQuatNear(q, kOne, 0);

  Quat swapped = {-1, 2, 3, 4};
  QuatSwapYZ(swapped);
  ExpectQuatNear(swapped, {-1, 2, 4, 3}, 0);
  AngleAxis a;
  SetAngleAxis(-1.5f, 2, 3, 4, a);
  QuatSwapYZ(a);
  EXPECT_EQ(a.angle, -1.5f);
  EXPECT_EQ(a.x, 2);
  EXPECT_EQ(a.y, 4);
  EXPECT_EQ(a.z, 3);
  AngleAxis copy;
  QuatCopy(a, copy);
  EXPECT_EQ(copy.y, 4);
}

// Every unary operation with its listed results, and in place with the same record.
TEST(QuatTest, UnaryOperationsAlsoInPlace) {
  using Op = std::function<void(const Quat&, Quat&)>;
  struct Case {
    const char* name;
    Op op;
    Quat in, expected;
  };
  const Op scale2 = [](const Quat& q, Quat& out) { QuatScale(q, 2, out); };
  const Case cases[] = {
      {"scale", scale2, {1, 2, 3, 4}, {2, 4, 6, 8}},
      {"normalize", QuatNormalize, {0, 0, 3, 4}, {0, 0, 0.6f, 0.8f}},
      {"inverse", QuatInverse, {2, 0, 0, 0}, {0.5f, 0, 0, 0}},
      {"inverse of a turn", QuatInverse, kQuarterZ, {kQuarterZ.w, 0, 0, -kQuarterZ.z}},
      // The conjugate of the normalised quaternion, not its negation.
      {"unit inverse", QuatUnitInverse, {0, 0, 0, 2}, {0, 0, 0, -1}},
      {"exp ignores w", QuatExp, {5, 0, 0, 0}, {1, 0, 0, 0}},
      {"exp of a quarter",
       QuatExp,
       {0, static_cast<float>(45 * kDeg), 0, 0},
       Turn(90 * kDeg, 1, 0, 0)},
      {"log with w 0", QuatLog, {0, 1, 0, 0}, {0, static_cast<float>(kHalfPi), 0, 0}},
      // The angle multiplies the vector part, and a negative w gives a negative angle.
      {"log with w -1", QuatLog, {-1, 1, 0, 0}, {0, static_cast<float>(-45 * kDeg), 0, 0}},
      {"log of a turn",
       QuatLog,
       {0.5f, 0, 2, 0},
       {0, 0, static_cast<float>(2 * std::atan(4.0)), 0}},
      // Zero length: no direction to keep, so the identity; never a NaN.
      {"normalize zero", QuatNormalize, {0, 0, 0, 0}, kOne},
      {"inverse zero", QuatInverse, {0, 0, 0, 0}, kOne},
      {"unit inverse zero", QuatUnitInverse, {0, 0, 0, 0}, kOne},
      {"normalize tiny", QuatNormalize, {0, 0, 0, 1e-40f}, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quat out = {9, 9, 9, 9};
    c.op(c.in, out);
    ExpectQuatNear(out, c.expected);
    Quat inPlace = c.in;
    c.op(inPlace, inPlace);
    ExpectQuatNear(inPlace, out, 0);
  }
}

TEST(QuatTest, MultiplyIsTheHamiltonProduct) {
  struct Case {
    Quat a, b, expected;
  };
  const Case cases[] = {
      {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
      {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, -1}},
      {{1, 2, 3, 4}, {5, 6, 7, 8}, {-60, 12, 30, 24}},
      {kOne, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    Quat out;
    QuatMultiply(c.a, c.b, out);
    ExpectQuatNear(out, c.expected, 0);
    Quat left = c.a, right = c.b;
    QuatMultiply(left, c.b, left);
    QuatMultiply(c.a, right, right);
    ExpectQuatNear(left, c.expected, 0);
    ExpectQuatNear(right, c.expected, 0);
  }
}

TEST(QuatTest, DotLengthAndCosAngle) {
  EXPECT_EQ(QuatDot({1, 2, 3, 4}, {5, 6, 7, 8}), 70);
  EXPECT_EQ(QuatLength({0, 0, 3, 4}), 5);
  EXPECT_NEAR(QuatCosAngle({2, 0, 0, 0}, {1, 1, 0, 0}), std::sqrt(0.5), 1e-7);
  EXPECT_NEAR(QuatCosAngle({0, 3, 0, 0}, {0, -0.5f, 0, 0}), -1, 1e-7);
  // A zero quaternion has no direction: the cosine is 0, not a NaN.
  EXPECT_EQ(QuatCosAngle({0, 0, 0, 0}, kQuarterZ), 0);
  EXPECT_EQ(QuatCosAngle(kQuarterZ, {0, 0, 0, 0}), 0);
}

TEST(QuatTest, LogRatioIsHalfTheTurnBetween) {
  struct Case {
    const char* name;
    Quat a, b, expected;
  };
  const Case cases[] = {
      {"from identity", kOne, Turn(60 * kDeg, 0, 1, 0), {0, 0, static_cast<float>(30 * kDeg), 0}},
      {"between turns",
       Turn(30 * kDeg, 0, 0, 1),
       Turn(90 * kDeg, 0, 0, 1),
       {0, 0, 0, static_cast<float>(30 * kDeg)}},
      {"no turn", kQuarterZ, kQuarterZ, {0, 0, 0, 0}},
      // Perpendicular quaternions: the angle is the single-precision pi/2.
      {"half turn", kOne, {0, 1, 0, 0}, {0, static_cast<float>(kHalfPi), 0, 0}},
      {"zero first", {0, 0, 0, 0}, kQuarterZ, {0, 0, 0, 0}},
      {"zero second", kQuarterZ, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quat out;
    QuatLogRatio(c.a, c.b, out);
    ExpectQuatNear(out, c.expected);
    EXPECT_TRUE(IsFinite(out));
    Quat left = c.a, right = c.b;
    QuatLogRatio(left, c.b, left);
    QuatLogRatio(c.a, right, right);
    ExpectQuatNear(left, out, 0);
    ExpectQuatNear(right, out, 0);
  }
}

TEST(QuatTest, SlerpCases) {
  using Slerp = void (*)(const Quat&, const Quat&, float, float, Quat&);
  struct Case {
    const char* name;
    Slerp slerp;
    Quat a, b;
    float spins, t;
    Quat expected;
  };
  const Quat q = Turn(70 * kDeg, 0.6, 0, 0.8);
  const Quat minusQ = {-q.w, -q.x, -q.y, -q.z};
  const Quat wide = Turn(200 * kDeg, 0, 0, 1);  // dot with the identity below 0
  const Case cases[] = {
      {"shortest midpoint", QuatSlerpShortest, kOne, kQuarterZ, 0, 0.5f, Turn(45 * kDeg, 0, 0, 1)},
      {"shortest start", QuatSlerpShortest, kOne, kQuarterZ, 0, 0, kOne},
      {"shortest end", QuatSlerpShortest, kOne, kQuarterZ, 0, 1, kQuarterZ},
      // Opposite signs: the sign flip leaves a straight blend of q with itself.
      {"q to -q at 0", QuatSlerpShortest, q, minusQ, 0, 0, q},
      {"q to -q at 0.3", QuatSlerpShortest, q, minusQ, 0, 0.3f, q},
      {"q to -q at 1", QuatSlerpShortest, q, minusQ, 0, 1, q},
      // Equal inputs take the straight blend; the extra turn is dropped.
      {"q to q with a spin", QuatSlerpShortest, q, q, 1, 0.5f, q},
      // One spin adds a whole turn: halfway from 90 degrees plus 360 is 225 degrees.
      {"shortest with a spin", QuatSlerpShortest, kOne, kQuarterZ, 1, 0.5f,
       Turn(225 * kDeg, 0, 0, 1)},
      // 200 degrees: the shortest arc goes the other way round (-160), the direct one not.
      {"shortest across", QuatSlerpShortest, kOne, wide, 0, 0.5f, Turn(-80 * kDeg, 0, 0, 1)},
      {"direct across", QuatSlerpDirect, kOne, wide, 0, 0.5f, Turn(100 * kDeg, 0, 0, 1)},
      {"direct midpoint", QuatSlerpDirect, kOne, kQuarterZ, 0, 0.5f, Turn(45 * kDeg, 0, 0, 1)},
      {"direct with a spin", QuatSlerpDirect, kOne, kQuarterZ, 1, 0.5f, Turn(225 * kDeg, 0, 0, 1)},
      // q to -q directly: a straight blend through zero, not renormalised.
      {"direct q to -q",
       QuatSlerpDirect,
       q,
       minusQ,
       0,
       0.25f,
       {q.w / 2, q.x / 2, q.y / 2, q.z / 2}},
      // Not renormalised: quaternions of length 2 give a result of length 2.
      {"length kept",
       QuatSlerpShortest,
       {2, 0, 0, 0},
       {0, 0, 0, 2},
       0,
       0.5f,
       {static_cast<float>(std::sqrt(2.0)), 0, 0, static_cast<float>(std::sqrt(2.0))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quat out;
    c.slerp(c.a, c.b, c.spins, c.t, out);
    ExpectQuatNear(out, c.expected, 2e-6);
    Quat left = c.a, right = c.b;
    c.slerp(left, c.b, c.spins, c.t, left);
    c.slerp(c.a, right, c.spins, c.t, right);
    ExpectQuatNear(left, out, 0);
    ExpectQuatNear(right, out, 0);
  }
}

TEST(QuatTest, ToMatrix) {
  Matrix3x4 m;
  QuatToMatrix(kOne, m);
  ExpectMatrixNear(m, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}, 0);

  m.m[0][3] = 7;
  QuatToMatrix(kQuarterZ, m);
  ExpectMatrixNear(m, {{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}}, 1e-7);
  Point3 p = {1, 0, 0};
  MatrixTransformPoint(m, p, p);
  EXPECT_NEAR(p.x, 0, 1e-7);
  EXPECT_NEAR(p.y, 1, 1e-7);
  EXPECT_NEAR(p.z, 0, 1e-7);

  // The product of two rotations becomes the product of their matrices, in the same order.
  const Quat a = Turn(40 * kDeg, 1, 0, 0), b = Turn(-75 * kDeg, 0, 0.6, 0.8);
  Quat ab;
  QuatMultiply(a, b, ab);
  Matrix3x4 ma, mb, mab, product;
  QuatToMatrix(a, ma);
  QuatToMatrix(b, mb);
  QuatToMatrix(ab, mab);
  MatrixMultiply(ma, mb, product);
  ExpectMatrixNear(mab, product, 1e-6);
}

}  // namespace
