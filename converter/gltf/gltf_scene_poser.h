#pragma once

// A glTF scene in the converter's scene store: its objects, and the poser that
// evaluates its animation at each frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "converter/gltf/gltf_animation.h"
#include "converter/gltf/gltf_document.h"
#include "converter/gltf/gltf_posing.h"
#include "converter/gltf/gltf_primitives.h"
#include "converter/gltf/gltf_scene.h"
#include "converter/model/frame_poser.h"

namespace converter {
struct SceneStore;
}  // namespace converter

namespace converter::gltf {

constexpr std::uint32_t kDefaultFramesPerSecond = 30;
constexpr std::uint32_t kMaxFramesPerSecond = 1000;

// One glTF file as the converter builds it. Its objects, one per triangle
// primitive of every mesh node of the scene, are in the store; frame f is the pose
// at f / fps seconds of the animation in use.
class GltfScenePoser final : public FramePoser {
 public:
  // Reads systemPath and fills store (which must hold no scene) with its objects,
  // their faces and their vertices at rest (the nodes as the file places them).
  // A fault fails with one line naming the file, and the store keeps no objects.
  static common::Status Read(const std::string& systemPath, SceneStore& store,
                             std::unique_ptr<GltfScenePoser>& poser);

  const std::string& path() const { return path_; }
  // The animations' names; an animation without a name is "animation N".
  const std::vector<std::string>& AnimationNames() const { return animationNames_; }
  // The animation a choice names: a name of the file, else an index from 0. An
  // unknown choice fails naming the animations there are.
  common::Status FindAnimation(const std::string& choice, std::size_t& index) const;
  // Uses animation index at fps frames per second and gives its frames: its
  // largest key time x fps, rounded, halves up (0: a static scene). Refuses more
  // than a model holds.
  common::Status UseAnimation(std::size_t index, std::uint32_t fps, std::uint32_t& frames);

  void PoseFrame(SceneStore& store, float frame) const override;
  // The first frame posed whose vertices did not all land on finite places.
  std::optional<float> NonFiniteFrame() const { return nonFiniteFrame_; }

 private:
  std::string path_;
  Document document_;  // without the buffers' bytes
  NodeTree tree_;
  std::vector<ObjectGeometry> objects_;
  std::vector<PreparedSkin> skins_;
  std::vector<std::string> animationNames_;
  std::vector<PreparedAnimation> animations_;  // every animation, decoded at the read
  std::size_t animation_ = 0;                  // the one in use
  double framesPerSecond_ = kDefaultFramesPerSecond;
  // Scratch of each pose.
  mutable std::vector<NodePose> poses_;
  mutable std::vector<Affine> world_;
  mutable std::vector<double> placed_;
  mutable std::optional<float> nonFiniteFrame_;
};

}  // namespace converter::gltf
