#pragma once

// Animation sampling: the channels of one animation decoded once, and their
// values at any time.

#include <cstddef>
#include <vector>

#include "common/status.h"
#include "converter/gltf/gltf_document.h"
#include "converter/gltf/gltf_scene.h"

namespace converter::gltf {

struct Channel {
  std::size_t node = 0;
  TargetPath path = TargetPath::Translation;
  Interpolation interpolation = Interpolation::Linear;
  std::vector<double> times;   // non-decreasing, 0 or more
  std::vector<double> values;  // width per key; three times that for CUBICSPLINE
  std::size_t width = 0;       // 3, 4, or the node's morph target count
};

struct PreparedAnimation {
  std::vector<Channel> channels;
  double duration = 0.0;  // the largest key time
};

// Decodes animation index of document. Refuses key times that are negative or go
// back, outputs whose count does not match the keys, and a transform channel on a
// node given by a matrix. A weights channel of a node without morph targets
// animates nothing and is dropped.
common::Status PrepareAnimation(const Document& document, std::size_t index,
                                PreparedAnimation& animation);

// The channel's width values at time t: the first key's value before the first
// key, the last after the last; rotations along the shorter arc, normalised.
void SampleChannel(const Channel& channel, double t, double* out);

// Every channel sampled at t into the poses of its node.
void ApplyAnimation(const PreparedAnimation& animation, double t, std::vector<NodePose>& poses);

}  // namespace converter::gltf
