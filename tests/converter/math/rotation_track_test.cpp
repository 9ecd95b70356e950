#include "converter/math/rotation_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/converter/math/math_expect.h"
#include "tests/converter/math/track_builder.h"

using namespace converter;

namespace {

const double kDeg = 3.14159265358979323846 / 180;
const double kRealPi = 3.14159265358979323846;

Quat At(const KeyTrack& track, float frame) {
  Quat out = {9, 9, 9, 9};
  EvaluateRotationTrack(track, frame, out);
  return out;
}

Quat Times(const Quat& a, const Quat& b) {
  Quat out;
  QuatMultiply(a, b, out);
  return out;
}

TEST(RotationTrackTest, SingleKeyHoldsItsRotationAtEveryFrame) {
  for (bool looping : {false, true}) {
    TrackBuilder b(looping);
    KeyTrack& track = b.Rotation(5, 1.2f, 0, 0, 1).Build();
    for (float frame : {0.0f, 5.0f, 12.5f, 300.0f}) {
      ExpectQuatNear(At(track, frame), b.key(0).rotation, 0);
    }
    // No control rotations are written for a single key.
    EXPECT_EQ(b.key(0).inTangent[0], 0);
    EXPECT_EQ(b.key(0).outTangent[0], 0);
  }
}

TEST(RotationTrackTest, QuarterTurnHasItsMidpointAtFortyFiveDegrees) {
  TrackBuilder b;
  // About the file's z axis, which is the store's y axis.
  KeyTrack& track =
      b.Rotation(0, 0, 0, 0, 1).Rotation(10, static_cast<float>(90 * kDeg), 0, 0, 1).Build();
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    ExpectQuatNear(KeyQuat(b.key(k).inTangent), b.key(k).rotation);
    ExpectQuatNear(KeyQuat(b.key(k).outTangent), b.key(k).rotation);
  }
  ExpectQuatNear(At(track, 0), Turn(0, 0, 1, 0));
  ExpectQuatNear(At(track, 5), Turn(45 * kDeg, 0, 1, 0));
  // A track that does not loop holds its last key's rotation from the last key on.
  for (float frame : {10.0f, 11.0f, 50.0f}) {
    ExpectQuatNear(At(track, frame), b.key(1).rotation, 0);
  }
}

TEST(RotationTrackTest, SegmentIsEasedByItsStartKeysEaseFromAndItsEndKeysEaseTo) {
  // Angles 0 and 1 about x: with two plain keys both control rotations are the keys'
  // own, so the track turns by u radians, u the eased segment parameter.
  TrackBuilder b;
  const Spline start = {.easeTo = 0.9f, .easeFrom = 0.25f};
  const Spline end = {.easeTo = 0.5f, .easeFrom = 0.8f};
  KeyTrack& track = b.Rotation(0, 0, 1, 0, 0, start).Rotation(20, 1, 1, 0, 0, end).Build();
  // The documented ease curve with a = 0.25 and b = 0.5: k = 1 / 1.25.
  const double k = 0.8;
  struct Case {
    float frame;
    double u;
  };
  const Case cases[] = {
      {2, k / 0.25 * 0.1 * 0.1},
      {10, k * (2 * 0.5 - 0.25)},
      {18, 1 - k / 0.5 * 0.1 * 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    ExpectSameOrientation(At(track, c.frame), Turn(c.u, 1, 0, 0), 1e-6);
  }
}

TEST(RotationTrackTest, WholeTurnsBetweenKeys) {
  struct Case {
    const char* name;
    float angle;
    Quat midpoint;
  };
  const Case cases[] = {
      // Angles 0 and 7: one spin and the shortest arc; halfway is 3.5 radians, a whole
      // turn more than the 0.36 radians that the orientations alone would give.
      {"difference 7", 7, Turn(3.5, 1, 0, 0)},
      {"difference -7", -7, Turn(-3.5, 1, 0, 0)},
      // Angles 0 and 4: no spin, but more than half a turn, so the direct arc through
      // 2 radians rather than the shortest one through -1.14.
      {"difference 4", 4, Turn(2, 1, 0, 0)},
      {"difference 3", 3, Turn(1.5, 1, 0, 0)},
      // Spins round toward zero: -3 makes no spin, and the shortest arc.
      {"difference -3", -3, Turn(-1.5, 1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackBuilder b;
    KeyTrack& track = b.Rotation(0, 0, 1, 0, 0).Rotation(10, c.angle, 1, 0, 0).Build();
    ExpectSameOrientation(At(track, 0), b.key(0).rotation);
    ExpectSameOrientation(At(track, 5), c.midpoint);
  }

  // At the end of a segment with one spin the orientation is the second key's again.
  TrackBuilder b;
  b.Rotation(0, 0, 1, 0, 0).Rotation(10, 7, 1, 0, 0).Build();
  Quat end;
  QuatSlerpShortest(b.key(0).rotation, b.key(1).rotation, 1, 1, end);
  ExpectSameOrientation(end, b.key(1).rotation);
}

TEST(RotationTrackTest, ControlRotationsTakeAnAxisAcrossWholeTurns) {
  // With tension -1 and even spacing the incoming control is rotation * exp(qm / 2) and
  // the outgoing one rotation * exp(-qp / 2), so the two differences can be read back.
  // Three keys about x with the angles below; expected: the half angles of the two
  // exponentials about x.
  struct Case {
    const char* name;
    float first, a, b;
    double inHalf, outHalf;
  };
  const Case cases[] = {
      // Running angles 0, 7: incoming difference (0, pi/2 axis).
      {"seven up", 0, 7, 0.5f, kRealPi / 4, -0.125},
      {"seven down", 0, -7, 0.5f, kRealPi / 4, -0.125},
      // Running angles 0, 6: the difference of the orientations, the short way round
      // (6 radians is -0.28): qm is half of it, and its half goes into the control.
      {"six", 0, 6, 0.5f, -(kRealPi - 3) / 2, -0.125},
      // Running angles 0, 1, 8: the outgoing difference comes from the next key's axis.
      {"seven to the next", 0, 1, 7, 0.25, -kRealPi / 4},
      // Orientations on opposite sides (turns by 2 and 6): the previous one is replaced by
      // its inverse rotation, not by its negation.
      {"opposite sides", 2, 4, 0.5f, (4 - kRealPi) / 2, -0.125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackBuilder b;
    b.Rotation(0, c.first, 1, 0, 0).Rotation(10, c.a, 1, 0, 0, {.tension = -1});
    b.Rotation(20, c.b, 1, 0, 0).Build();
    const Quat& rotation = b.key(1).rotation;
    ExpectQuatNear(KeyQuat(b.key(1).inTangent), Times(rotation, Turn(2 * c.inHalf, 1, 0, 0)), 2e-6);
    ExpectQuatNear(KeyQuat(b.key(1).outTangent), Times(rotation, Turn(2 * c.outHalf, 1, 0, 0)),
                   2e-6);
  }
}

TEST(RotationTrackTest, SetupAndEvaluationCountWholeTurnsDifferently) {
  // 6.2831845 lies between the setup's threshold and a full turn.
  const float angle = 6.2831845f;

  TrackBuilder setup;
  KeyTrack& three = setup.Rotation(0, 0, 1, 0, 0)
                        .Rotation(10, 2, 1, 0, 0, {.tension = -1})
                        .Rotation(20, 0.5f, 1, 0, 0)
                        .Build();
  setup.key(1).value[0] = angle;
  setup.key(2).value[0] = angle;
  SetupRotationTrack(three);
  ExpectQuatNear(KeyQuat(setup.key(1).inTangent),
                 Times(setup.key(1).rotation, Turn(kRealPi / 2, 1, 0, 0)), 2e-6);

  // The evaluation finds no whole turn and, the difference being above pi, interpolates
  // directly: halfway between turns of 0 and 2 is the turn by 1.
  TrackBuilder evaluate;
  KeyTrack& two = evaluate.Rotation(0, 0, 1, 0, 0).Rotation(10, 2, 1, 0, 0).Build();
  evaluate.key(1).value[0] = angle;
  ExpectSameOrientation(At(two, 5), Turn(1, 1, 0, 0));
}

TEST(RotationTrackTest, PassesThroughEveryKey) {
  for (bool looping : {false, true}) {
    SCOPED_TRACE(looping);
    TrackBuilder b(looping);
    KeyTrack& track = b.Rotation(0, 0, 0, 0, 1)
                          .Rotation(10, 0.8f, 0, 0, 1, {.tension = 0.3f, .continuity = -0.2f})
                          .Rotation(25, 1.1f, 1, 0, 0, {.bias = 0.4f, .easeTo = 0.5f})
                          .Rotation(30, -0.6f, 0, 1, 0, {.easeFrom = 0.25f})
                          .Build();
    for (int k = 0; k < 3; ++k) {
      ExpectSameOrientation(At(track, b.key(k).frame), b.key(k).rotation, 1e-6);
    }
    // Between keys the result stays close to a unit quaternion.
    for (float frame = 0; frame < 30; frame += 0.5f) {
      const Quat q = At(track, frame);
      EXPECT_NEAR(QuatLength(q), 1, 0.05) << frame;
    }
  }
}

TEST(RotationTrackTest, LoopingTrackRepeats) {
  TrackBuilder b(true);
  KeyTrack& track =
      b.Rotation(0, 0, 0, 0, 1).Rotation(10, 1, 0, 0, 1).Rotation(30, 1, 1, 0, 0).Build();
  ExpectQuatNear(At(track, 35), At(track, 5), 0);
  ExpectQuatNear(At(track, 30), At(track, 0), 0);
  ExpectQuatNear(At(track, 30), b.key(0).rotation, 1e-6);
}

TEST(RotationTrackTest, SegmentsWithoutLengthAnswerTheirStartKey) {
  struct Case {
    const char* name;
    bool looping;
    int frames[2];
    float frame;
    int key;
  };
  const Case cases[] = {
      {"frame before the first key", false, {10, 20}, 5, 0},
      {"looping, before the first key", true, {10, 20}, 25, 0},
      {"two keys on one frame, frame before them", false, {10, 10}, 5, 0},
      {"looping keys below frame 1", true, {0, 0}, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackBuilder b(c.looping);
    KeyTrack& track = b.Rotation(c.frames[0], 0.5f, 0, 0, 1, {.easeFrom = 0})
                          .Rotation(c.frames[1], 1, 0, 0, 1, {.easeTo = 0.5f})
                          .Build();
    ExpectQuatNear(At(track, c.frame), b.key(c.key).rotation, 0);
  }
}

TEST(RotationTrackTest, OutputUntouchedWithoutKeysOrForNegativeFrames) {
  TrackBuilder b;
  KeyTrack& track = b.Rotation(0, 0, 0, 0, 1).Rotation(10, 1, 0, 0, 1).Build();
  const KeyTrack empty = {};
  ExpectQuatNear(At(track, -1), {9, 9, 9, 9}, 0);
  ExpectQuatNear(At(track, std::numeric_limits<float>::quiet_NaN()), {9, 9, 9, 9}, 0);
  ExpectQuatNear(At(empty, 3), {9, 9, 9, 9}, 0);
  KeyTrack none = {};
  SetupRotationTrack(none);
}

}  // namespace
