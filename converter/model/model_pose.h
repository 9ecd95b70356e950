#pragma once

// Posing: the keyframer nodes' tracks evaluated into each node's transform and
// handed to the objects the nodes drive.

namespace converter {

struct SceneStore;

// Each node's own pose at frame, then its parent's, in table order; the objects
// then take the poses and hidden states of the object nodes that drive them.
// Expects a scene that passed CheckSceneTracks and a frame of 0 or more.
void PoseScene(SceneStore& store, float frame);

}  // namespace converter
