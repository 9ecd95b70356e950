/*
 * Computes the tangents of animation keys from tension, continuity and bias, and evaluates tracks
 * at a frame. SetupKeyTrack follows the keys' next links and stores the tangents in the keys;
 * EvaluateVectorTrack later reads them, so it must run second. Evaluation goes through
 * FindKeySegment for the two keys around the frame, EaseParameter for the eased position between
 * them, and a cubic Hermite blend. It indexes the keys from firstKey, so they must be contiguous
 * and in frame order as well as linked.
 */
#include "converter/math/key_interpolation.h"

#include <cmath>
#include <cstdint>

namespace converter {

namespace {

// Both tangents of key c from its neighbours p and n, with the frame spans given.
void KeyTangents(const TrackKey& p, TrackKey& c, const TrackKey& n, double spanPN, double spanPC,
                 double spanCN) {
  // With tension, continuity and bias at 0 and even spacing all four weights are 0.5, so both
  // tangents are half of n - p: values 0, 10 and 30 give 15.
  double fp = 1, fn = 1;
  KeySpacing(spanPN, spanPC, spanCN, c.continuity, fp, fn);
  const double tm = 0.5 * (1.0 - c.tension);
  const double C = c.continuity, B = c.bias;
  const double inFromPrevious = tm * (1 - C) * (1 + B) * fp;
  const double inToNext = tm * (1 + C) * (1 - B) * fp;
  const double outFromPrevious = tm * (1 + C) * (1 + B) * fn;
  const double outToNext = tm * (1 - C) * (1 - B) * fn;
  for (int i = 0; i < 4; ++i) {
    const double back = static_cast<double>(c.value[i]) - p.value[i];
    const double ahead = static_cast<double>(n.value[i]) - c.value[i];
    c.inTangent[i] = static_cast<float>(inFromPrevious * back + inToNext * ahead);
    c.outTangent[i] = static_cast<float>(outFromPrevious * back + outToNext * ahead);
  }
}

std::int32_t Span(const TrackKey& from, const TrackKey& to) {
  return static_cast<std::int32_t>(to.frame) - static_cast<std::int32_t>(from.frame);
}

// (k1 - k0) / (2 (k2 - k0)) of three keys' frames; three keys on one frame count as evenly
// spaced.
double EndRatio(std::int32_t span01, std::int32_t span02) {
  if (span02 == 0) return 0.25;
  return span01 / (2.0 * span02);
}

void CopyPosition(const TrackKey& key, double out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = key.position[j];
}

}  // namespace

// Maps t to a parameter that speeds up until a, runs evenly, and slows down from 1 - b. With a = b
// = 0.25, k is 2/3; at t = 0.25 the first two pieces both give 1/6, so they join without a jump.
float EaseParameter(float t, float easeFrom, float easeTo) {
  float a = easeFrom, b = easeTo;
  const double s = static_cast<double>(a) + b;
  if (s == 0) return t;
  // Eases that overlap are scaled to add up to 1: 1 and 1 become 0.5 and 0.5.
  if (s > 1) {
    a = static_cast<float>(a / s);
    b = static_cast<float>(b / s);
  }
  const double k = 1.0 / (2.0 - a - b);
  if (t < a) {
    // Without an ease-from only a parameter before the segment gets here: its start.
    if (a == 0) return 0.0f;
    return static_cast<float>(k / a * t * t);
  }
  if (t < 1.0 - b) return static_cast<float>(k * (2.0 * t - a));
  // Without an ease-to only a parameter at or past the segment's end gets here.
  if (b == 0) return 1.0f;
  const double rest = 1.0 - t;
  return static_cast<float>(1.0 - k / b * rest * rest);
}

// Scales the tangents for uneven spacing, so that the speed per frame matches on both sides of the
// key. Frames 0, 10 and 40 give dt = 20, fp = 0.5 and fn = 1.5. A continuity of 1 or -1 brings
// both factors back to 1.
void KeySpacing(double spanPN, double spanPC, double spanCN, float continuity, double& fp,
                double& fn) {
  const double dt = 0.5 * spanPN;
  fp = 1;
  fn = 1;
  if (dt != 0) {
    fp = spanPC / dt;
    fn = spanCN / dt;
  }
  const double m = std::fabs(static_cast<double>(continuity));
  fp = fp + m - m * fp;
  fn = fn + m - m * fn;
}

void SetupKeyTrack(KeyTrack& track) {
  TrackKey* first = track.firstKey;
  // The count is taken as a signed 16-bit number, so 40000 turns negative and the track is left as
  // it is.
  if (static_cast<std::int16_t>(track.keyCount) < 2 || !first || !first->next) return;
  TrackKey* second = first->next;

  // Two keys have only the chord between them: tension scales it, while continuity and bias play
  // no part.
  if (!second->next) {
    for (int i = 0; i < 4; ++i) {
      const double chord = static_cast<double>(second->value[i]) - first->value[i];
      first->outTangent[i] = static_cast<float>((1.0 - first->tension) * chord);
      second->inTangent[i] = static_cast<float>((1.0 - second->tension) * chord);
    }
    return;
  }

  // Inner keys; the walk ends with last and the two keys before it.
  TrackKey* beforePrevious = nullptr;
  TrackKey* previous = first;
  TrackKey* last = second;
  for (; last->next; beforePrevious = previous, previous = last, last = last->next) {
    KeyTangents(*previous, *last, *last->next, Span(*previous, *last->next), Span(*previous, *last),
                Span(*last, *last->next));
  }

  // The last key stands for the first one period later, so each takes its missing neighbour from
  // across the seam. With keys at 0, 10, 20 and 30 and lastFrame 30, the span from 20 to 10 is -10
  // + 30 = 20.
  if (track.looping == 1) {
    const double period = track.lastFrame;
    KeyTangents(*previous, *first, *second, Span(*previous, *second) + period,
                Span(*previous, *first) + period, Span(*first, *second));
    KeyTangents(*previous, *last, *second, Span(*previous, *second) + period,
                Span(*previous, *last), Span(*last, *second) + period);
    return;
  }

  // At least three keys exist here, so third and beforePrevious are set. Evenly spaced values 0,
  // 10 and 20 give 1.5 * 10 - 0.25 * 20 = 10, the plain chord.
  const TrackKey& third = *second->next;
  const double r0 = EndRatio(Span(*first, *second), Span(*first, third));
  const double rl = EndRatio(Span(*previous, *last), Span(*beforePrevious, *last));
  for (int i = 0; i < 4; ++i) {
    const double out = 1.5 * (static_cast<double>(second->value[i]) - first->value[i]) -
                       r0 * (static_cast<double>(third.value[i]) - first->value[i]);
    first->outTangent[i] = static_cast<float>((1.0 - first->tension) * out);
    const double in = 1.5 * (static_cast<double>(last->value[i]) - previous->value[i]) -
                      rl * (static_cast<double>(last->value[i]) - beforePrevious->value[i]);
    last->inTangent[i] = static_cast<float>((1.0 - last->tension) * in);
  }
}

// Needs at least one key. Equal from and to mean that the key's value is held. With keys at 0, 20
// and 40 and lastFrame 40, frame 65 wraps to 25 and gives the keys at 20 and 40 with s = 0.25.
KeySegment FindKeySegment(const KeyTrack& track, float frame) {
  const TrackKey* keys = track.firstKey;
  const int count = track.keyCount;
  double t = 0;
  if (track.lastFrame >= 1) t = std::fmod(static_cast<double>(frame), track.lastFrame);
  if (!(t >= keys[0].frame)) return {keys, keys, 0.0f};
  int i = 0;
  while (i + 1 < count && keys[i + 1].frame <= t) ++i;
  const TrackKey* k0 = keys + i;
  if (i + 1 >= count) return {k0, k0, 0.0f};
  const TrackKey* k1 = k0 + 1;
  const std::int32_t span = Span(*k0, *k1);
  if (span == 0) return {k0, k0, 0.0f};
  return {k0, k1, static_cast<float>((t - k0->frame) / span)};
}

// Returns false and leaves out untouched for a negative or NaN frame or a track without keys. A
// track that does not loop holds its last key from lastFrame on, before FindKeySegment could wrap
// the frame.
bool EvaluateVectorTrack(const KeyTrack& track, float frame, double out[3]) {
  if (!(frame >= 0) || !track.firstKey || track.keyCount == 0) return false;
  if (track.looping != 1 && frame >= track.lastFrame) {
    const TrackKey* last = track.lastKey ? track.lastKey : track.firstKey + (track.keyCount - 1);
    CopyPosition(*last, out);
    return true;
  }
  const KeySegment segment = FindKeySegment(track, frame);
  const TrackKey& k0 = *segment.from;
  const TrackKey& k1 = *segment.to;
  if (segment.from == segment.to) {
    CopyPosition(k0, out);
    return true;
  }
  const double u = EaseParameter(segment.s, k0.easeFrom, k1.easeTo);
  const double u2 = u * u, u3 = u2 * u;
  const double h00 = 2 * u3 - 3 * u2 + 1;
  const double h01 = 3 * u2 - 2 * u3;
  const double h10 = u3 - 2 * u2 + u;
  const double h11 = u3 - u2;
  // Position j goes with tangent slot j + 1; slot 0 is not read here. At u = 0 the sum is k0's
  // position, at u = 1 it is k1's.
  for (int j = 0; j < 3; ++j) {
    out[j] = h00 * k0.position[j] + h10 * k0.outTangent[j + 1] + h01 * k1.position[j] +
             h11 * k1.inTangent[j + 1];
  }
  return true;
}

// Each key flips the state, which starts at 0: with keys at 10 and 20, frame 5 gives 0, frame 10
// gives 1 and frame 25 gives 0. The frame is not wrapped, even on a looping track.
void EvaluateHideTrack(const KeyTrack& track, float frame, std::int32_t& out) {
  out = 0;
  if (!(frame >= 0) || !track.firstKey) return;
  int reached = 0;
  while (reached < track.keyCount && track.firstKey[reached].frame <= frame) ++reached;
  out = reached % 2;
}

}  // namespace converter
