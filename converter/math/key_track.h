#pragma once

#include <cstdint>

#include "converter/math/quat.h"

namespace converter {

// One key of a keyframer track. The keys of a track are one array in file order
// and at the same time a doubly linked list through next and previous.
struct TrackKey {
  std::int16_t frame;
  float tension, continuity, bias, easeTo, easeFrom;
  float inTangent[4];   // rotation keys: a Quat (w, x, y, z)
  float outTangent[4];  // rotation keys: a Quat (w, x, y, z)
  Quat rotation;        // rotation keys: absolute orientation at this key
  float value[4];       // position/scale: (0, x, y, z); FOV/roll: (0, v, 0, 0);
                        // rotation: AngleAxis (running angle, axis x, y, z)
  float scalar;         // FOV and roll keys
  double position[3];   // position and scale keys
  std::uint16_t morphObject;
  TrackKey* next;
  TrackKey* previous;
};

// The header of one list of keys. firstKey is also the start of the key array.
struct KeyTrack {
  std::uint16_t keyCount;
  std::uint16_t looping;
  std::int16_t lastFrame;
  TrackKey* firstKey;
  TrackKey* lastKey;
};

// Rotation keys keep Quat- and AngleAxis-shaped values in their float[4] fields.
inline Quat KeyQuat(const float v[4]) {
  return {v[0], v[1], v[2], v[3]};
}
inline void SetKeyQuat(const Quat& q, float v[4]) {
  v[0] = q.w;
  v[1] = q.x;
  v[2] = q.y;
  v[3] = q.z;
}
inline void SetKeyAngleAxis(const AngleAxis& a, float v[4]) {
  v[0] = a.angle;
  v[1] = a.x;
  v[2] = a.y;
  v[3] = a.z;
}

}  // namespace converter
