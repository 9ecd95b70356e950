// Posing: the keyframer nodes' tracks evaluated into each node's transform and
// handed to the objects the nodes drive.
#include "converter/model/model_pose.h"

#include <cstdint>

#include "converter/math/key_interpolation.h"
#include "converter/math/matrix.h"
#include "converter/math/quat.h"
#include "converter/math/rotation_track.h"
#include "converter/model/model_builder.h"
#include "converter/reader/scene_store.h"

namespace converter {

namespace {

// Nodes that the builder does not pose from tracks take the identity as their own
// pose at every build, so that a chain through them neither collapses nor grows
// from build to build.
void PoseNodes(SceneStore& store, float frame) {
  const int nodeCount = store.trackNodeCount;
  for (int i = 0; i < nodeCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    TrackNode& node = store.trackNodes[index];
    if (node.kind == kNodeObject) {
      // The load made sure both tracks have keys.
      double position[3] = {0, 0, 0};
      double scale[3] = {1, 1, 1};
      (void)EvaluateVectorTrack(store.positionTracks[index], frame, position);
      (void)EvaluateVectorTrack(store.scaleTracks[index], frame, scale);
      Quat rotation;
      QuatIdentity(rotation);  // a node without rotation keys keeps its axes
      EvaluateRotationTrack(store.rotationTracks[index], frame, rotation);
      EvaluateHideTrack(store.hideTracks[index], frame, node.hidden);

      Matrix3x4 rotate;
      QuatToMatrix(rotation, rotate);
      rotate.m[0][3] = static_cast<float>(position[0]);
      rotate.m[1][3] = static_cast<float>(position[1]);
      rotate.m[2][3] = static_cast<float>(position[2]);
      Matrix3x4 scaling;
      MatrixScaling(scale[0], scale[1], scale[2], scaling);
      MatrixMultiply(rotate, scaling, node.transform);
    } else {
      MatrixIdentity(node.transform);
    }
    // Cameras and their targets move on their own; a parent index outside the
    // table means no parent.
    if (node.parent != kNoParent && node.parent < nodeCount && node.kind != kNodeCamera &&
        node.kind != kNodeCameraTarget) {
      MatrixMultiply(store.trackNodes[node.parent].transform, node.transform, node.transform);
    }
  }
}

// An object that no node drives keeps the transform and hidden state it was
// created with.
void HandPosesToObjects(SceneStore& store) {
  for (int i = 0; i < store.trackNodeCount; ++i) {
    const TrackNode& node = store.trackNodes[static_cast<std::size_t>(i)];
    if (node.kind != kNodeObject) continue;
    SceneObject* object = ObjectAt(store, node.object);
    if (object == nullptr) continue;
    MatrixCopy(node.transform, object->transform);
    object->hidden = static_cast<std::uint8_t>(node.hidden & 0xFF);
  }
}

}  // namespace

void PoseScene(SceneStore& store, float frame) {
  PoseNodes(store, frame);
  HandPosesToObjects(store);
}

}  // namespace converter
