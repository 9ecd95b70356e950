/*
 * Works out how the nodes hang together and where they stand. BuildNodeTree must come first: it
 * proves that the nodes form trees, and gives an order in which parents precede children.
 * RestPoses supplies local poses that a caller may change, and WorldTransforms combines them in
 * one pass along that order. The order covers all nodes, not just those in the scene, so a joint
 * outside the scene gets a transform too.
 */
#include "converter/gltf/gltf_scene.h"

#include <algorithm>
#include <string>

#include "converter/gltf/gltf_json.h"

using common::Status;

namespace converter::gltf {

Status BuildNodeTree(const Document& document, NodeTree& tree) {
  const std::size_t count = document.nodes.size();
  tree.parent.assign(count, std::nullopt);
  tree.order.clear();
  tree.inScene.assign(count, false);
  for (std::size_t n = 0; n < count; ++n) {
    for (std::size_t child : document.nodes[n].children) {
      if (child == n) {
        return Status::Error(ElementPath("nodes", n) + " is its own child");
      }
      // Also catches a child listed twice by the same node, which is then named as both parents.
      if (tree.parent[child]) {
        return Status::Error(ElementPath("nodes", child) + " is a child of both " +
                             ElementPath("nodes", *tree.parent[child]) + " and " +
                             ElementPath("nodes", n));
      }
      tree.parent[child] = n;
    }
  }
  // With one parent each, a node whose chain of parents does not reach a root
  // within count steps lies on a cycle.
  std::vector<std::size_t> depth(count, 0);
  std::vector<bool> known(count, false);
  for (std::size_t n = 0; n < count; ++n) {
    std::vector<std::size_t> chain;
    std::size_t at = n;
    // Climbs until a root or a node of known depth, so stretches already measured are not walked
    // again.
    while (!known[at] && tree.parent[at]) {
      chain.push_back(at);
      if (chain.size() > count) {
        return Status::Error(ElementPath("nodes", n) + " is its own ancestor");
      }
      at = *tree.parent[at];
    }
    if (!known[at]) {
      known[at] = true;
      depth[at] = 0;
    }
    // Goes back down from the top, so a parent's depth is set before its child's. For 7 under 3
    // under root 0, node 3 gets 1 and then node 7 gets 2.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      depth[*it] = depth[*tree.parent[*it]] + 1;
      known[*it] = true;
    }
  }
  tree.order.resize(count);
  for (std::size_t n = 0; n < count; ++n) tree.order[n] = n;
  // Sorting by depth puts parents before their children; being stable, it keeps file order among
  // nodes of equal depth.
  std::stable_sort(tree.order.begin(), tree.order.end(),
                   [&](std::size_t a, std::size_t b) { return depth[a] < depth[b]; });

  std::vector<std::size_t> roots;
  if (!document.scenes.empty()) {
    roots = document.scenes[document.scene.value_or(0)];
  } else {
    for (std::size_t n = 0; n < count; ++n) {
      if (!tree.parent[n]) roots.push_back(n);
    }
  }
  std::vector<std::size_t> stack = roots;
  while (!stack.empty()) {
    const std::size_t n = stack.back();
    stack.pop_back();
    // A root may be listed twice, or lie below another listed root; its subtree is still walked
    // once.
    if (tree.inScene[n]) continue;
    tree.inScene[n] = true;
    for (std::size_t child : document.nodes[n].children) stack.push_back(child);
  }
  return Status::Ok();
}

// Morph weights are left empty, which lets PoseObject fall back on the node's or the mesh's own.
std::vector<NodePose> RestPoses(const Document& document) {
  std::vector<NodePose> poses(document.nodes.size());
  for (std::size_t n = 0; n < poses.size(); ++n) {
    const Node& node = document.nodes[n];
    std::copy_n(node.translation, 3, poses[n].translation);
    std::copy_n(node.rotation, 4, poses[n].rotation);
    std::copy_n(node.scale, 3, poses[n].scale);
  }
  return poses;
}

void WorldTransforms(const Document& document, const NodeTree& tree,
                     const std::vector<NodePose>& poses, std::vector<Affine>& world) {
  world.resize(document.nodes.size());
  for (std::size_t n : tree.order) {
    const Node& node = document.nodes[n];
    Affine local;
    // A node with a matrix ignores its pose, so changing that pose has no effect on it.
    if (node.matrix) {
      AffineFromColumnMajor(*node.matrix, local);
    } else {
      AffineFromTrs(poses[n].translation, poses[n].rotation, poses[n].scale, local);
    }
    // The parent's entry in world is already the new one, because tree.order puts it earlier. The
    // parent goes on the left so that the local transform acts first.
    if (tree.parent[n]) {
      AffineMultiply(world[*tree.parent[n]], local, world[n]);
    } else {
      world[n] = local;
    }
  }
}

}  // namespace converter::gltf
