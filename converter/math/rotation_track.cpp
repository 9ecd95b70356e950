/*
 * Gives a rotation track smooth motion through its keys by blending four orientations per segment:
 * the two keys and a control rotation beside each. SetupRotationTrack must run before a track of
 * two or more keys is evaluated, because it fills the inTangent and outTangent that
 * EvaluateRotationTrack reads. Both rely on each key's absolute rotation and on the running angle
 * in value[0], which tells how many full turns lie between two keys.
 */
#include "converter/math/rotation_track.h"

#include <cmath>
#include <cstdint>

#include "converter/math/key_interpolation.h"

namespace converter {

namespace {

// Angle differences between keys above this count as whole extra turns when the control
// rotations are set up; the evaluation uses a full turn (kFullTurn) instead.
constexpr double kSetupTurn = 6.28318430718;
constexpr double kFullTurn = 6.28318530718;

// The logarithm of a key's own axis with the angle element cleared: (0, pi/2 axis).
Quat AxisLog(const TrackKey& key) {
  Quat q = {0.0f, key.value[1], key.value[2], key.value[3]};
  QuatLog(q, q);
  return q;
}

// The orientation of `other` on the same side of the sphere as `key`.
Quat NearOrientation(const TrackKey& other, const TrackKey& key) {
  Quat q = other.rotation;
  if (QuatDot(q, key.rotation) < 0) QuatUnitInverse(q, q);
  return q;
}

double AngleDifference(const TrackKey& from, const TrackKey& to) {
  return static_cast<double>(to.value[0]) - from.value[0];
}

using Interpolation = void (*)(const Quat&, const Quat&, float, float, Quat&);

}  // namespace

void RotationKeySetup(const TrackKey* p, TrackKey& c, const TrackKey* n) {
  Quat qm = {0, 0, 0, 0}, qp = {0, 0, 0, 0};
  if (p) {
    if (std::fabs(AngleDifference(*p, c)) > kSetupTurn) {
      // A quotient of orientations cannot show full turns, so past one turn the axis of the key
      // that ends the segment stands in: c here, n below.
      qm = AxisLog(c);
    } else {
      QuatLogRatio(NearOrientation(*p, c), c.rotation, qm);
    }
  }
  if (n) {
    if (std::fabs(AngleDifference(c, *n)) > kSetupTurn) {
      qp = AxisLog(*n);
    } else {
      QuatLogRatio(c.rotation, NearOrientation(*n, c), qp);
    }
  }
  // An end key uses its one segment for both sides. With no neighbour at all both logarithms stay
  // 0, and the controls equal c.rotation.
  if (!p) qm = qp;
  if (!n) qp = qm;

  double fp = 1, fn = 1;
  if (p && n) {
    const double spanPC = static_cast<double>(c.frame) - p->frame;
    const double spanCN = static_cast<double>(n->frame) - c.frame;
    KeySpacing(spanPC + spanCN, spanPC, spanCN, c.continuity, fp, fn);
  }

  // With tension, continuity and bias 0 and fp = fn = 1, the four weights are 0.5, -0.5, 0.5 and
  // -0.5, so both sums are (qm - qp) / 4. Equal turns on both sides then cancel, and the controls
  // equal the key's own rotation.
  const double tm = 0.5 * (1.0 - c.tension);
  const double C = c.continuity, B = c.bias;
  const double kdm = tm * (1 + C) * (1 + B) * fn;
  const double kdp = tm * (1 - C) * (1 - B) * fn - 1;
  const double ksm = 1 - tm * (1 - C) * (1 + B) * fp;
  const double ksp = -tm * (1 + C) * (1 - B) * fp;

  const auto half_sum = [&](double km, double kp) {
    return Quat{static_cast<float>(0.5 * (km * qm.w + kp * qp.w)),
                static_cast<float>(0.5 * (km * qm.x + kp * qp.x)),
                static_cast<float>(0.5 * (km * qm.y + kp * qp.y)),
                static_cast<float>(0.5 * (km * qm.z + kp * qp.z))};
  };
  Quat ga = half_sum(kdm, kdp), gb = half_sum(ksm, ksp);
  QuatExp(ga, ga);
  QuatExp(gb, gb);
  Quat control;
  QuatMultiply(c.rotation, ga, control);
  SetKeyQuat(control, c.inTangent);
  QuatMultiply(c.rotation, gb, control);
  SetKeyQuat(control, c.outTangent);
}

void SetupRotationTrack(KeyTrack& track) {
  TrackKey* first = track.firstKey;
  // The count is read as signed, so 40000 becomes negative and the track is left alone;
  // EvaluateRotationTrack then answers with the first key.
  if (static_cast<std::int16_t>(track.keyCount) < 2 || !first || !first->next) return;
  TrackKey* previous = first;
  TrackKey* key = first->next;
  // The loop leaves key at the last key and previous at the one before it, as the final call
  // needs. With two keys it does not run, and both are set up as ends.
  for (; key->next; previous = key, key = key->next) RotationKeySetup(previous, *key, key->next);
  RotationKeySetup(nullptr, *first, first->next);
  RotationKeySetup(previous, *key, nullptr);
}

void EvaluateRotationTrack(const KeyTrack& track, float frame, Quat& out) {
  // Written as a negated test so that a NaN frame is turned away too.
  if (!(frame >= 0) || !track.firstKey) return;
  if (static_cast<std::int16_t>(track.keyCount) < 2) {
    out = track.firstKey->rotation;
    return;
  }
  // FindKeySegment takes only frames before lastFrame when a track does not loop, so the end is
  // answered here.
  if (track.looping != 1 && frame >= track.lastFrame) {
    out = (track.lastKey ? track.lastKey : track.firstKey + (track.keyCount - 1))->rotation;
    return;
  }
  const KeySegment segment = FindKeySegment(track, frame);
  const TrackKey& k0 = *segment.from;
  const TrackKey& k1 = *segment.to;
  if (segment.from == segment.to) {
    out = k0.rotation;
    return;
  }
  const float u = EaseParameter(segment.s, k0.easeFrom, k1.easeTo);

  const float d = k1.value[0] - k0.value[0];
  // A difference of 7.85 gives spins = 1 and a rest of about 1.57, so the shorter arc is right.
  // For 4.71, spins is 0 and the rest exceeds pi, so the longer arc must be kept.
  const float spins = static_cast<float>(std::trunc(d / kFullTurn));
  const Interpolation interpolate =
      std::fabs(d - spins * kFullTurn) <= kPi ? QuatSlerpShortest : QuatSlerpDirect;

  Quat a, b;
  interpolate(k0.rotation, k1.rotation, spins, u, a);
  interpolate(KeyQuat(k0.outTangent), KeyQuat(k1.inTangent), spins, u, b);
  // The weight is 0 at u = 0 and u = 1, so the curve meets the keys exactly there, and 0.5 midway.
  // The turns are already in a and b, hence no spins.
  interpolate(a, b, 0.0f, static_cast<float>(2.0 * u * (1.0 - u)), out);
}

}  // namespace converter
