/*
 * Places an object's vertices for one set of node poses, in two stages. PrepareSkins runs once,
 * while the document's buffers are still there, and turns the inverse bind accessors into
 * matrices. PoseObject can then run for any number of poses from world transforms already worked
 * out for them: it blends morph targets in mesh space, moves the point by joints or by the node,
 * and converts axes last. It keeps no state between calls and writes only to the caller's buffer.
 */
#include "converter/gltf/gltf_posing.h"

#include <algorithm>
#include <string>

#include "converter/gltf/gltf_accessors.h"
#include "converter/gltf/gltf_json.h"

using common::Status;

namespace converter::gltf {

namespace {

const std::vector<double>& MorphWeights(const Document& document, const ObjectGeometry& object,
                                        const std::vector<NodePose>& poses) {
  // The first list that is not empty wins whole; lists are not merged, so a pose with fewer
  // weights than targets does not borrow the rest from the node or the mesh.
  if (!poses[object.node].weights.empty()) return poses[object.node].weights;
  if (!document.nodes[object.node].weights.empty()) return document.nodes[object.node].weights;
  return document.meshes[object.mesh].weights;
}

}  // namespace

Status PrepareSkins(const Document& document, std::vector<PreparedSkin>& skins) {
  skins.clear();
  for (std::size_t s = 0; s < document.skins.size(); ++s) {
    const Skin& skin = document.skins[s];
    PreparedSkin prepared;
    prepared.joints = skin.joints;
    prepared.inverseBind.resize(skin.joints.size());
    for (Affine& matrix : prepared.inverseBind) AffineIdentity(matrix);
    if (skin.inverseBindMatrices) {
      std::vector<double> values;
      KS_TRY(ReadNumbers(document, *skin.inverseBindMatrices, 16, values));
      // Guards the copy below, which reads 16 values per joint: 3 joints need 48 values. Extra
      // matrices are accepted and ignored.
      if (values.size() < skin.joints.size() * 16) {
        return Status::Error(ElementPath("skins", s) + ".inverseBindMatrices holds " +
                             std::to_string(values.size() / 16) + " matrices for " +
                             std::to_string(skin.joints.size()) + " joints");
      }
      for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        std::array<double, 16> matrix;
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(j * 16), 16, matrix.begin());
        AffineFromColumnMajor(matrix, prepared.inverseBind[j]);
      }
    }
    skins.push_back(std::move(prepared));
  }
  return Status::Ok();
}

void ToModelAxes(const double in[3], double out[3]) {
  // Negating Z alone mirrors the shape, which turns the winding of its faces over; whoever writes
  // the faces has to allow for that. (1, 2, 3) becomes (100, 200, -300).
  out[0] = in[0] * kCentimetresPerMetre;
  out[1] = in[1] * kCentimetresPerMetre;
  out[2] = -in[2] * kCentimetresPerMetre;
}

// out must have room for as many doubles as object.positions holds, and world must already match
// poses.
void PoseObject(const Document& document, const ObjectGeometry& object,
                const std::vector<Affine>& world, const std::vector<NodePose>& poses,
                const std::vector<PreparedSkin>& skins, double* out) {
  const std::size_t vertices = object.positions.size() / 3;
  const std::vector<double>& weights = MorphWeights(document, object, poses);
  // The lists may differ in length: targets without a weight stay still, and weights without a
  // target are ignored.
  const std::size_t targets = std::min(weights.size(), object.targets.size());

  const std::optional<std::size_t> skinIndex = document.nodes[object.node].skin;
  const bool skinned = skinIndex && object.influences != 0;
  std::vector<Affine> jointMatrices;
  if (skinned) {
    const PreparedSkin& skin = skins[*skinIndex];
    jointMatrices.resize(skin.joints.size());
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
      // Made once per object, not per vertex. The inverse bind acts first, taking the point into
      // the joint's space, and the joint's world transform then places it.
      AffineMultiply(world[skin.joints[j]], skin.inverseBind[j], jointMatrices[j]);
    }
  }

  for (std::size_t v = 0; v < vertices; ++v) {
    double p[3];
    std::copy_n(&object.positions[v * 3], 3, p);
    for (std::size_t t = 0; t < targets; ++t) {
      if (object.targets[t].empty() || weights[t] == 0.0) continue;
      for (int c = 0; c < 3; ++c)
        p[c] += weights[t] * object.targets[t][v * 3 + static_cast<std::size_t>(c)];
    }
    double placed[3] = {0.0, 0.0, 0.0};
    double total = 0.0;
    if (skinned) {
      for (std::size_t k = 0; k < object.influences; ++k) {
        total += object.weights[v * object.influences + k];
      }
    }
    // Dividing by the total makes the weights sum to 1: 0.5 and 0.25 become 2/3 and 1/3. A total
    // of 0 would divide by zero, so that vertex takes the node's transform instead.
    if (total > 0.0) {
      for (std::size_t k = 0; k < object.influences; ++k) {
        const double w = object.weights[v * object.influences + k] / total;
        // More than a shortcut: BuildObject lets a joint number of weight 0 lie outside the skin,
        // so it must not be used as an index here.
        if (w == 0.0) continue;
        double q[3];
        AffineTransformPoint(jointMatrices[object.joints[v * object.influences + k]], p, q);
        for (int c = 0; c < 3; ++c) placed[c] += w * q[c];
      }
    } else {
      AffineTransformPoint(world[object.node], p, placed);
    }
    ToModelAxes(placed, out + v * 3);
  }
}

}  // namespace converter::gltf
