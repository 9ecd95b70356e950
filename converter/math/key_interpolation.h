#pragma once

#include <cstdint>

#include "converter/math/key_track.h"

// The 3D Studio ease curve over a segment parameter t in [0, 1].
float EaseParameter(float t, float easeFrom, float easeTo);

// Writes the Kochanek-Bartels tangents of every key of a complete track.
void SetupKeyTrack(KeyTrack& track);

// The track's point at a frame. A negative frame or a track without keys cannot be
// evaluated: the result is false and out is untouched.
[[nodiscard]] bool EvaluateVectorTrack(const KeyTrack& track, float frame, double out[3]);

// 1 when the node is hidden at the frame, else 0.
void EvaluateHideTrack(const KeyTrack& track, float frame, std::int32_t& out);
