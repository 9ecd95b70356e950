#pragma once

#include "converter/math/key_track.h"

namespace converter {

// The two control rotations of key c (p or n may be null).
void RotationKeySetup(const TrackKey* p, TrackKey& c, const TrackKey* n);

// Writes the control rotations of every key of a complete rotation track.
void SetupRotationTrack(KeyTrack& track);

// The orientation at a frame; out is left as it was for a negative frame or a
// track without keys.
void EvaluateRotationTrack(const KeyTrack& track, float frame, Quat& out);

}  // namespace converter
