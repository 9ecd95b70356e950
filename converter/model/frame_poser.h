#pragma once

// A second way of posing a frame. A .3ds scene is posed by its keyframer nodes
// (PoseScene and EvaluateMorph); a scene read from a glTF file poses its objects
// itself, through this interface. Either way the builder then measures, centres,
// scales and writes the same records.

namespace converter {

struct SceneStore;

class FramePoser {
 public:
  virtual ~FramePoser() = default;
  // Sets every object's transform and hidden state for frame, and the morphed
  // position of each vertex of an object whose morphRole is not ordinary.
  virtual void PoseFrame(SceneStore& store, float frame) const = 0;
};

}  // namespace converter
