#pragma once

// Mesh primitives into objects: one object per triangle primitive of every mesh
// node of the scene, its faces in index order and its vertices those the faces
// use, in ascending index order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/status.h"
#include "converter/gltf/gltf_document.h"
#include "converter/gltf/gltf_scene.h"

namespace converter::gltf {

struct ObjectGeometry {
  std::size_t node = 0;
  std::size_t mesh = 0;
  std::size_t primitive = 0;
  std::vector<std::uint32_t> triangles;  // three object vertices per face, in index order
  std::vector<double> positions;         // 3 per vertex, the file's axes and metres
  std::vector<float> uv;                 // 2 per vertex: u, and v from the bottom
  // Per morph target, 3 displacements per vertex; empty: the target moves nothing.
  std::vector<std::vector<double>> targets;
  // Skinned: per vertex, influences joints (into the skin's list) and weights.
  std::size_t influences = 0;
  std::vector<std::uint32_t> joints;
  std::vector<double> weights;
};

// Limits of one scene, from what one model frame can hold.
constexpr std::uint64_t kMaxSceneVertices = 65536;
constexpr std::uint64_t kMaxSceneFaces = 1u << 20;
constexpr std::uint64_t kMaxSceneMorphValues = 1u << 24;
constexpr std::size_t kMaxObjects = 32767;

// The objects of the scene's nodes in the order of the file's nodes array. Fails
// for an index past its vertices, attributes of another count than POSITION, a
// joint outside the node's skin, or a scene past the limits above.
common::Status BuildObjects(const Document& document, const NodeTree& tree,
                            std::vector<ObjectGeometry>& objects);

// The u, v a vertex is written with from TEXCOORD_0's (s, t): the texture
// transform first, then v measured from the bottom.
void ModelTextureCoordinates(const TextureTransform& transform, double s, double t, float& u,
                             float& v);

}  // namespace converter::gltf
