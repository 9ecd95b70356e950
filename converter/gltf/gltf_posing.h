#pragma once

// Skin and morph posing: an object's vertices placed for the nodes' poses, in the
// model's axes and units.

#include <cstddef>
#include <vector>

#include "common/status.h"
#include "converter/gltf/gltf_document.h"
#include "converter/gltf/gltf_primitives.h"
#include "converter/gltf/gltf_scene.h"
#include "converter/gltf/gltf_transform.h"

namespace converter::gltf {

// glTF metres are the model's centimetres.
constexpr double kCentimetresPerMetre = 100.0;

struct PreparedSkin {
  std::vector<std::size_t> joints;
  std::vector<Affine> inverseBind;  // one per joint; identity without the accessor
};

// The skins with their inverse bind matrices decoded; refuses an accessor with
// fewer matrices than joints.
common::Status PrepareSkins(const Document& document, std::vector<PreparedSkin>& skins);

// A glTF point (X, Y, Z) in metres as the model's (X, Y, -Z) in centimetres.
void ToModelAxes(const double in[3], double out[3]);

// The object's vertices for the nodes' world transforms and poses, 3 per vertex in
// the model's axes: morphed (base + the weighted target displacements; weights
// from the node's pose, else the node's, else the mesh's, else 0), then skinned
// (weights renormalised to sum 1; joints' world times inverse bind, the node's own
// transform left out) or placed by the node's world transform. A skinned vertex
// whose weights are all 0 is placed by the node's world transform.
void PoseObject(const Document& document, const ObjectGeometry& object,
                const std::vector<Affine>& world, const std::vector<NodePose>& poses,
                const std::vector<PreparedSkin>& skins, double* out);

}  // namespace converter::gltf
