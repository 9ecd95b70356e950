#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "converter/math/key_interpolation.h"
#include "converter/math/key_track.h"
#include "converter/math/quat.h"
#include "converter/math/rotation_track.h"

using namespace converter;

// Spline parameters of one key, as a key header gives them.
struct Spline {
  float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

// Makes a KeyTrack the way the scene reader does: one zeroed key array in file order,
// linked both ways, the running rotation angle and orientation accumulated key by key,
// and the key setup run once the keys are complete. Values are given in the file's axes.
class TrackBuilder {
 public:
  explicit TrackBuilder(bool looping = false) : looping_(looping) {}
  TrackBuilder(const TrackBuilder&) = delete;
  TrackBuilder& operator=(const TrackBuilder&) = delete;

  TrackBuilder& Position(int frame, float x, float y = 0, float z = 0, Spline spline = {}) {
    TrackKey& key = Add(frame, spline);
    key.position[0] = x;
    key.position[1] = z;
    key.position[2] = y;
    key.value[1] = x;
    key.value[2] = z;
    key.value[3] = y;
    kind_ = Kind::kVector;
    return *this;
  }

  // A rotation key: angle in radians about the axis (ax, ay, az), turning on from the
  // previous key.
  TrackBuilder& Rotation(int frame, float angle, float ax, float ay, float az, Spline spline = {}) {
    TrackKey& key = Add(frame, spline);
    Quat q;
    QuatFromAngleAxis(angle, ax, ay, az, q);
    angleTotal_ = static_cast<std::int32_t>(angleTotal_ + static_cast<double>(angle));
    AngleAxis value;
    SetAngleAxis(static_cast<float>(angleTotal_), ax, ay, az, value);
    QuatSwapYZ(value);
    SetKeyAngleAxis(value, key.value);
    QuatSwapYZ(q);
    QuatMultiply(q, accumulator_, accumulator_);
    QuatCopy(accumulator_, key.rotation);
    kind_ = Kind::kRotation;
    return *this;
  }

  TrackBuilder& Hide(int frame) {
    Add(frame, {});
    kind_ = Kind::kHide;
    return *this;
  }

  // Links the keys, fills the header and runs the setup for the track's kind.
  KeyTrack& Build() {
    track_ = {};
    track_.looping = looping_ && kind_ != Kind::kHide ? 1 : 0;
    for (TrackKey& key : keys_) {
      key.next = nullptr;
      if (!track_.firstKey) {
        key.previous = nullptr;
        track_.firstKey = &key;
      } else {
        key.previous = track_.lastKey;
        track_.lastKey->next = &key;
      }
      ++track_.keyCount;
      track_.lastFrame = key.frame;
      track_.lastKey = &key;
    }
    if (kind_ == Kind::kVector) SetupKeyTrack(track_);
    if (kind_ == Kind::kRotation) SetupRotationTrack(track_);
    return track_;
  }

  TrackKey& key(int index) { return keys_[index]; }

 private:
  enum class Kind { kVector, kRotation, kHide };

  TrackKey& Add(int frame, const Spline& spline) {
    TrackKey& key = keys_.emplace_back();
    key = {};
    key.frame = static_cast<std::int16_t>(frame);
    key.tension = spline.tension;
    key.continuity = spline.continuity;
    key.bias = spline.bias;
    key.easeTo = spline.easeTo;
    key.easeFrom = spline.easeFrom;
    return key;
  }

  bool looping_;
  Kind kind_ = Kind::kVector;
  std::vector<TrackKey> keys_;
  KeyTrack track_ = {};
  Quat accumulator_ = {1, 0, 0, 0};
  std::int32_t angleTotal_ = 0;
};
