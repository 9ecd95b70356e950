#include "converter/math/key_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/converter/math/track_builder.h"

using namespace converter;

namespace {

double XAt(const KeyTrack& track, float frame) {
  double out[3] = {-1, -1, -1};
  EXPECT_TRUE(EvaluateVectorTrack(track, frame, out)) << "frame " << frame;
  return out[0];
}

TEST(EaseParameterTest, Values) {
  struct Case {
    float t, easeFrom, easeTo, expected;
  };
  const Case cases[] = {
      {0.3f, 0, 0, 0.3f},
      // Eases summing above 1 are scaled to sum to 1: 0.5 each here.
      {0.25f, 1, 1, 0.125f},
      {0.5f, 1, 1, 0.5f},
      {0.75f, 1, 1, 0.875f},
      {0.5f, 0.5f, 0, 1.0f / 3},
      {0.0f, 0.5f, 0, 0},
      {0.2f, 0.5f, 0.25f, 0.2f * 0.2f / (1.25f * 0.5f)},
      {1.0f, 0.5f, 0.25f, 1},
      // No ease on one side: the curve ends at its start or end instead of dividing by 0.
      {1.0f, 0.5f, 0, 1},
      {1.5f, 0.5f, 0, 1},
      {-0.5f, 0, 0.5f, 0},
      // Without any ease the parameter passes unchanged, even outside [0, 1].
      {-0.5f, 0, 0, -0.5f},
  };
  for (const Case& c : cases) {
    const float u = EaseParameter(c.t, c.easeFrom, c.easeTo);
    EXPECT_NEAR(u, c.expected, 1e-7) << c.t << " " << c.easeFrom << " " << c.easeTo;
  }
}

TEST(VectorTrackTest, TwoKeysFollowTheChordScaledByTension) {
  struct Case {
    float tension, frame;
    double x;
  };
  const Case cases[] = {
      {0, 5, 5}, {0, 2.5f, 2.5}, {0, 0, 0}, {1, 5, 5}, {1, 2.5f, 1.5625}, {0.5f, 2.5f, 2.03125},
  };
  // A looping track of two keys takes the same chord rule: its ends are not joined.
  for (bool looping : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "tension " << c.tension << ", looping " << looping);
      TrackBuilder b(looping);
      KeyTrack& track = b.Position(0, 0, 0, 0, {.tension = c.tension})
                            .Position(10, 10, 0, 0, {.tension = c.tension})
                            .Build();
      EXPECT_EQ(track.looping, looping ? 1 : 0);
      EXPECT_FLOAT_EQ(b.key(0).outTangent[1], 10 * (1 - c.tension));
      EXPECT_FLOAT_EQ(b.key(1).inTangent[1], 10 * (1 - c.tension));
      EXPECT_EQ(b.key(0).inTangent[1], 0);
      EXPECT_EQ(b.key(1).outTangent[1], 0);
      EXPECT_DOUBLE_EQ(XAt(track, c.frame), c.x) << "frame " << c.frame;
    }
  }
  // Different tensions on the two keys: each scales its own tangent.
  for (bool looping : {false, true}) {
    TrackBuilder b(looping);
    b.Position(0, 0, 2, 0, {.tension = 0.25f}).Position(10, 8, 2, 0, {.tension = -0.5f}).Build();
    EXPECT_FLOAT_EQ(b.key(0).outTangent[1], 0.75f * 8);
    EXPECT_FLOAT_EQ(b.key(1).inTangent[1], 1.5f * 8);
    EXPECT_EQ(b.key(0).outTangent[3], 0);  // the unchanged axis
  }
}

// The documented ease curve, written out on its own.
double Ease(double t, double a, double b) {
  const double s = a + b;
  if (s == 0) return t;
  if (s > 1) {
    a /= s;
    b /= s;
  }
  const double k = 1 / (2 - a - b);
  if (t < a) return k / a * t * t;
  if (t < 1 - b) return k * (2 * t - a);
  return 1 - k / b * (1 - t) * (1 - t);
}

// The two keys of a segment each carry both eases; the segment is eased out of its
// start key (that key's easeFrom) and into its end key (that key's easeTo). The other
// two values must not be used, so they are set far apart from the right ones.
const Spline kStartEases = {.easeTo = 0.9f, .easeFrom = 0.25f};
const Spline kEndEases = {.easeTo = 0.5f, .easeFrom = 0.8f};

TEST(VectorTrackTest, SegmentIsEasedByItsStartKeysEaseFromAndItsEndKeysEaseTo) {
  TrackBuilder b;
  KeyTrack& track = b.Position(0, 2, 0, 0, kStartEases).Position(20, 12, 0, 0, kEndEases).Build();
  // s = 0.1 falls in the ease-out part, 0.5 in the straight part, 0.9 in the ease-in
  // part of the curve.
  for (float frame : {2.0f, 10.0f, 18.0f}) {
    SCOPED_TRACE(frame);
    const double u = Ease(frame / 20.0, 0.25, 0.5);
    // Hermite with both tangents equal to the chord, 10.
    const double h00 = 2 * u * u * u - 3 * u * u + 1, h01 = 3 * u * u - 2 * u * u * u;
    const double h10 = u * u * u - 2 * u * u + u, h11 = u * u * u - u * u;
    const double x = h00 * 2 + h10 * 10 + h01 * 12 + h11 * 10;
    EXPECT_NEAR(XAt(track, frame), x, 1e-5);
  }
  EXPECT_NEAR(XAt(track, 2), 2 + 10 * 0.032, 1e-5);  // k / a s^2 with k = 0.8
}

TEST(VectorTrackTest, AxesAreHeldInStoreOrder) {
  TrackBuilder b;
  KeyTrack& track = b.Position(0, 1, 2, 3).Position(10, 1, 2, 3).Build();
  double out[3];
  ASSERT_TRUE(EvaluateVectorTrack(track, 4, out));
  EXPECT_DOUBLE_EQ(out[0], 1);
  EXPECT_DOUBLE_EQ(out[1], 3);
  EXPECT_DOUBLE_EQ(out[2], 2);
}

TEST(VectorTrackTest, InnerKeyTangents) {
  struct Case {
    const char* name;
    int frames[3];
    float values[3];
    Spline spline;
    float in, out;
  };
  const Case cases[] = {
      {"even, plain", {0, 10, 20}, {0, 1, 2}, {}, 1, 1},
      {"even, the key's own value unused", {0, 10, 20}, {0, 7, 2}, {}, 1, 1},
      {"tension", {0, 10, 20}, {0, 1, 3}, {.tension = 0.5f}, 0.75f, 0.75f},
      // Continuity 1: the incoming tangent is the next chord, the outgoing the previous.
      {"continuity", {0, 10, 20}, {0, 1, 3}, {.continuity = 1}, 2, 1},
      {"bias 1", {0, 10, 20}, {0, 1, 3}, {.bias = 1}, 1, 1},
      {"bias -1", {0, 10, 20}, {0, 1, 3}, {.bias = -1}, 2, 2},
      // Spans 5 and 15 over half of 20: fp 0.5, fn 1.5.
      {"uneven", {0, 5, 20}, {0, 1, 3}, {}, 0.75f, 2.25f},
      // |continuity| 0.5 moves them halfway to 1: fp' 0.75, fn' 1.25.
      {"uneven, continuity", {0, 5, 20}, {0, 1, 3}, {.continuity = -0.5f}, 0.9375f, 2.1875f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackBuilder b;
    b.Position(c.frames[0], c.values[0]).Position(c.frames[1], c.values[1], 0, 0, c.spline);
    KeyTrack& track = b.Position(c.frames[2], c.values[2]).Build();
    EXPECT_FLOAT_EQ(b.key(1).inTangent[1], c.in);
    EXPECT_FLOAT_EQ(b.key(1).outTangent[1], c.out);
    // The curve passes through every key.
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(XAt(track, c.frames[k]), c.values[k]);
  }
}

TEST(VectorTrackTest, EndsOfATrackThatDoesNotLoop) {
  TrackBuilder b;
  KeyTrack& track = b.Position(0, 0).Position(10, 1).Position(20, 2).Position(30, 3).Build();
  // 1.5 * 1 - 0.25 * 2 at both ends.
  EXPECT_FLOAT_EQ(b.key(0).outTangent[1], 1);
  EXPECT_FLOAT_EQ(b.key(3).inTangent[1], 1);
  EXPECT_EQ(b.key(0).inTangent[1], 0);
  EXPECT_EQ(b.key(3).outTangent[1], 0);

  // Tension and uneven spacing at the ends: r = 10 / (2 * 40) at both.
  TrackBuilder uneven;
  uneven.Position(0, 0, 0, 0, {.tension = 0.5f}).Position(10, 2).Position(40, 3).Position(50, 5);
  uneven.Build();
  EXPECT_FLOAT_EQ(uneven.key(0).outTangent[1], 0.5f * (1.5f * 2 - 0.125f * 3));
  EXPECT_FLOAT_EQ(uneven.key(3).inTangent[1], 1.5f * 2 - 0.125f * 3);

  for (float frame : {30.0f, 31.0f, 100.0f}) EXPECT_EQ(XAt(track, frame), 3) << frame;
}

TEST(VectorTrackTest, LoopingTrack) {
  TrackBuilder b(true);
  KeyTrack& track = b.Position(0, 0).Position(10, 10).Position(25, 20).Position(30, 0).Build();
  // Both ends see the keys at 25 and 10 one period away: spans 15, 5 and 10 give
  // fp 2/3 and fn 4/3.
  for (int k : {0, 3}) {
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(b.key(k).inTangent[1], 0.5f * (2.0f / 3) * -10);
    EXPECT_FLOAT_EQ(b.key(k).outTangent[1], 0.5f * (4.0f / 3) * -10);
  }

  EXPECT_EQ(XAt(track, 30), XAt(track, 0));
  EXPECT_EQ(XAt(track, 35), XAt(track, 5));
  EXPECT_EQ(XAt(track, 67.5f), XAt(track, 7.5f));
  EXPECT_NE(XAt(track, 5), XAt(track, 0));
}

TEST(VectorTrackTest, SegmentsWithoutLengthAnswerTheirStartKey) {
  struct Case {
    const char* name;
    bool looping;
    int frames[2];
    int keys;
    float frame;
    double x;
  };
  // Key values are 3 and 8.
  const Case cases[] = {
      {"single looping key at 0", true, {0, 0}, 1, 7.5f, 3},
      {"single key, frame before it", false, {10, 0}, 1, 5, 3},
      {"single looping key, frame before it", true, {10, 0}, 1, 25, 3},
      {"two keys on one frame, frame before them", false, {10, 10}, 2, 5, 3},
      {"looping keys below frame 1", true, {0, 0}, 2, 4, 8},
      // Before the first key the first segment is not extended backwards.
      {"frame before the first key", false, {10, 20}, 2, 5, 3},
      {"looping, before the first key", true, {10, 20}, 2, 25, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrackBuilder b(c.looping);
    b.Position(c.frames[0], 3, 0, 0, {.easeFrom = 0});
    if (c.keys == 2) b.Position(c.frames[1], 8, 0, 0, {.easeTo = 0.5f});
    const double x = XAt(b.Build(), c.frame);
    EXPECT_EQ(x, c.x);
  }
}

TEST(VectorTrackTest, FramesThatCannotBeEvaluated) {
  TrackBuilder b;
  KeyTrack& track = b.Position(0, 1).Position(10, 2).Build();
  const KeyTrack empty = {};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    const KeyTrack* track;
    float frame;
  };
  const Case cases[] = {
      {"negative frame", &track, -1},
      {"just below 0", &track, -0.001f},
      {"not a number", &track, nan},
      {"no keys", &empty, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double out[3] = {7, 8, 9};
    EXPECT_FALSE(EvaluateVectorTrack(*c.track, c.frame, out));
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 8);
    EXPECT_EQ(out[2], 9);
  }
}

TEST(VectorTrackTest, SetupWritesNothingForFewerThanTwoKeysAndRepeatsExactly) {
  TrackBuilder single;
  single.Position(0, 5);
  single.Build();
  EXPECT_EQ(single.key(0).inTangent[1], 0);
  EXPECT_EQ(single.key(0).outTangent[1], 0);
  KeyTrack empty = {};
  SetupKeyTrack(empty);

  TrackBuilder b(true);
  KeyTrack& track = b.Position(0, 1).Position(10, 4).Position(20, 2).Build();
  const TrackKey before = b.key(1);
  SetupKeyTrack(track);
  EXPECT_EQ(b.key(1).inTangent[1], before.inTangent[1]);
  EXPECT_EQ(b.key(1).outTangent[1], before.outTangent[1]);
}

TEST(HideTrackTest, EachKeyToggles) {
  struct Case {
    float frame;
    int hidden;
  };
  TrackBuilder twice;
  KeyTrack& track = twice.Hide(10).Hide(20).Build();
  const Case cases[] = {{0, 0}, {5, 0}, {10, 1}, {15, 1}, {19.5f, 1}, {20, 0}, {25, 0}, {-1, 0}};
  for (const Case& c : cases) {
    std::int32_t hidden = 7;
    EvaluateHideTrack(track, c.frame, hidden);
    EXPECT_EQ(hidden, c.hidden) << "frame " << c.frame;
  }

  // The looping flag of a hide track is not consulted.
  track.looping = 1;
  std::int32_t hidden = 7;
  EvaluateHideTrack(track, 35, hidden);
  EXPECT_EQ(hidden, 0);

  TrackBuilder once;
  KeyTrack& single = once.Hide(0).Build();
  for (float frame : {0.0f, 7.0f, 1000.0f}) {
    EvaluateHideTrack(single, frame, hidden);
    EXPECT_EQ(hidden, 1) << frame;
  }

  const KeyTrack empty = {};
  hidden = 7;
  EvaluateHideTrack(empty, 3, hidden);
  EXPECT_EQ(hidden, 0);
}

}  // namespace
