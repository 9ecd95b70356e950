#pragma once

// The node tree of a glTF file: parents, the nodes of the scene used, and each
// node's world transform for a set of local poses.

#include <cstddef>
#include <optional>
#include <vector>

#include "common/status.h"
#include "converter/gltf/gltf_document.h"
#include "converter/gltf/gltf_transform.h"

namespace converter::gltf {

// A node's local pose: its TRS, animated or as the file gives it; a node with a
// matrix keeps that matrix.
struct NodePose {
  double translation[3];
  double rotation[4];  // x, y, z, w, unit length
  double scale[3];
  std::vector<double> weights;  // morph weights from a channel; empty: none
};

struct NodeTree {
  std::vector<std::optional<std::size_t>> parent;
  // Every node, each after its parent.
  std::vector<std::size_t> order;
  // The nodes reachable from the used scene's roots.
  std::vector<bool> inScene;
};

// The tree of document's nodes and of its scene ("scene", else the first; a file
// without scenes uses every node without a parent). Refuses a node that is its
// own ancestor or the child of two parents.
common::Status BuildNodeTree(const Document& document, NodeTree& tree);

// The poses the file gives, before any animation.
std::vector<NodePose> RestPoses(const Document& document);

// World transform of every node: the parents' transforms times the local one.
void WorldTransforms(const Document& document, const NodeTree& tree,
                     const std::vector<NodePose>& poses, std::vector<Affine>& world);

}  // namespace converter::gltf
