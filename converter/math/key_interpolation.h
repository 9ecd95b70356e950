#pragma once

#include <cstdint>

#include "converter/math/key_track.h"

namespace converter {

// The 3D Studio ease curve over a segment parameter t in [0, 1].
float EaseParameter(float t, float easeFrom, float easeTo);

// Writes the Kochanek-Bartels tangents of every key of a complete track.
void SetupKeyTrack(KeyTrack& track);

// The track's point at a frame. A negative frame or a track without keys cannot be
// evaluated: the result is false and out is untouched.
[[nodiscard]] bool EvaluateVectorTrack(const KeyTrack& track, float frame, double out[3]);

// 1 when the node is hidden at the frame, else 0.
void EvaluateHideTrack(const KeyTrack& track, float frame, std::int32_t& out);

// Where a local time falls in a track: the segment from one key to the next and the
// segment parameter s, rounded to single precision. A track asked for a time before its
// first key, or a segment of zero length, gives to == from: the answer is from's value.
struct KeySegment {
  const TrackKey* from;
  const TrackKey* to;
  float s;
};

// The segment of a track with keys at a frame that is not negative. A looping track repeats
// every lastFrame frames; a track that does not loop must be asked for frames before
// lastFrame.
KeySegment FindKeySegment(const KeyTrack& track, float frame);

// The spacing factors fp' and fn' of a key between two others, from the frame spans
// previous to next, previous to key and key to next. Keys on one frame count as evenly
// spaced.
void KeySpacing(double spanPN, double spanPC, double spanCN, float continuity, double& fp,
                double& fn);

}  // namespace converter
