// The walk of one light over the patch tree: the patches it needs are prepared and
// boxed, the nodes it visits get the box around their children's, and every other
// patch and node is left as it was (occluder_reach.cpp says why they cannot block).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "baker/lighting/parallel_for.h"
#include "baker/lighting/shadow/blocking_box.h"
#include "baker/lighting/shadow/occluder_reach.h"
#include "baker/lighting/shadow/receiver_cull.h"
#include "baker/lighting/shadow/shadow_search.h"

namespace baker {

namespace {

constexpr std::size_t kOthersChunk = 256;  // patches across no axis per chunk handed to a core

// Returns the blocking box of patch number p, and prepares the patch for the light
// unless its box comes from its corners alone: most such patches are never asked, and
// the few that are get prepared then (EnsurePrepared). An occluder whose plane is out
// of reach has an empty box and is never asked, so it needs no edge planes.
SegmentBox PrepareAndBox(std::size_t p, Patch& patch, const PatchTree::Reach& reach,
                         const LightPlace& place, LightBoxes& boxes) {
  SegmentBox local;
  if (LocalBlockingBox(patch, reach, place, local)) return local;
  boxes.prepared[p] = boxes.serial;
  PrepareShadowPlane(patch, boxes.light);
  if (PlaneOutOfReach(patch)) return EmptyBox();
  PrepareShadowEdges(patch, boxes.light);
  return BlockingBox(patch);
}

struct Walk {
  const PatchTree& tree;
  PatchArray& patches;
  LightBoxes& boxes;
  const BakeLight& bakeLight;
  Vec3 light;
  LightPlace place;

  // Boxes the subtree under node `at`, which the light may need; its leaves with a
  // patch the light reaches go to receiving. Returns the node's box.
  StoredBox BoxSubtree(std::int32_t at, std::vector<std::int32_t>& receiving) const {
    const PatchTree::Node& node = tree.nodes[static_cast<std::size_t>(at)];
    StoredBox box = Store(EmptyBox());
    if (node.count > 0) {
      // The patches of a leaf lie anywhere in the arrays: their memory is asked for
      // at once, so that the waits overlap.
      for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
        const auto p = static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)]);
        const char* patch = reinterpret_cast<const char*>(&patches[p]);
        for (std::size_t line = 0; line < sizeof(Patch); line += 64)
          __builtin_prefetch(patch + line);
        __builtin_prefetch(&tree.cornerBounds[p]);
        __builtin_prefetch(&tree.reach[p]);
        __builtin_prefetch(&tree.lumelBounds[p]);
      }
      bool receives = false;
      for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
        const auto p = static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)]);
        Patch& patch = patches[p];
        const CornerBounds& corners = tree.cornerBounds[p];
        const bool near = NearLight(corners, place);
        const StoredBox own = Store(LightNeedsPatch(tree.reach[p], corners, place, near)
                                        ? PrepareAndBox(p, patch, tree.reach[p], place, boxes)
                                        : EmptyBox());
        boxes.patchBoxes[static_cast<std::size_t>(e)] = own;
        box = Grown(box, own);
        // A patch the light reaches is near it, unless a corner is not finite (the
        // others' pass looks at those). One whose lumels all face away, lie behind a
        // directed light or beyond the range is left alone.
        const bool reached = (near || place.everything) && PatchInRange(patch, light) &&
                             !LightSkipsEveryLumel(patch, tree.lumelBounds[p], bakeLight);
        boxes.inRange[p] = reached ? 1 : 0;
        receives = receives || reached;
      }
      if (receives) receiving.push_back(at);
    } else {
      for (std::int32_t child = node.first; child < node.first + 2; ++child) {
        if (LightMayNeedNode(tree.nodeReach[static_cast<std::size_t>(child)], place)) {
          box = Grown(box, BoxSubtree(child, receiving));
        } else {
          boxes.nodeBoxes[static_cast<std::size_t>(child)] = Store(EmptyBox());
        }
      }
    }
    boxes.nodeBoxes[static_cast<std::size_t>(at)] = box;
    return box;
  }
};

template <class T>
void Concatenate(const std::vector<std::vector<T>>& parts, std::vector<T>& into) {
  for (const std::vector<T>& part : parts) into.insert(into.end(), part.begin(), part.end());
}

}  // namespace

void BoxLight(const BakeLight& bakeLight, const PatchTree& tree, PatchArray& patches,
              LightBoxes& boxes) {
  const Vec3 light = bakeLight.position;
  const StoredBox empty = Store(EmptyBox());
  boxes.patchBoxes.resize(patches.size(), empty);
  boxes.inRange.resize(patches.size(), 0);
  boxes.light = light;
  boxes.serial += 2;
  if (boxes.serial == 0 || boxes.prepared.size() != patches.size()) {
    // A new scene, or the serials came round: no patch is prepared for this light.
    boxes.prepared.assign(patches.size(), 0);
    boxes.serial = 2;
  }
  boxes.nodeBoxes.resize(tree.nodes.size(), empty);
  boxes.extras.clear();
  boxes.extraBoxes.clear();
  boxes.receivingLeaves.clear();
  boxes.lonelyReceivers.clear();
  if (tree.nodes.empty()) return;
  const Walk walk{tree, patches, boxes, bakeLight, light, MakeLightPlace(light)};

  // The nodes above the pieces, parents first, then the pieces on every core, then
  // the boxes of those nodes from the bottom up.
  std::vector<std::int32_t> upper;
  std::vector<std::int32_t> pieceRoots;
  std::vector<std::int32_t> stack;
  if (LightMayNeedNode(tree.nodeReach[0], walk.place)) {
    stack.push_back(0);
  } else {
    boxes.nodeBoxes[0] = empty;
  }
  while (!stack.empty()) {
    const std::int32_t at = stack.back();
    stack.pop_back();
    if (tree.pieceRoot[static_cast<std::size_t>(at)] != 0) {
      pieceRoots.push_back(at);
      continue;
    }
    upper.push_back(at);
    const PatchTree::Node& node = tree.nodes[static_cast<std::size_t>(at)];
    for (std::int32_t child = node.first; child < node.first + 2; ++child) {
      if (LightMayNeedNode(tree.nodeReach[static_cast<std::size_t>(child)], walk.place)) {
        stack.push_back(child);
      } else {
        boxes.nodeBoxes[static_cast<std::size_t>(child)] = empty;
      }
    }
  }
  std::vector<std::vector<std::int32_t>> receiving(pieceRoots.size());
  ParallelFor(pieceRoots.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) walk.BoxSubtree(pieceRoots[i], receiving[i]);
  });
  for (std::size_t i = upper.size(); i-- > 0;) {
    const auto at = static_cast<std::size_t>(upper[i]);
    const auto left = static_cast<std::size_t>(tree.nodes[at].first);
    boxes.nodeBoxes[at] = Grown(boxes.nodeBoxes[left], boxes.nodeBoxes[left + 1]);
  }
  Concatenate(receiving, boxes.receivingLeaves);
  if (walk.place.everything) return;

  // The patches across no axis, one by one: those that are not near the light but
  // whose plane may be within reach are the extras, searched with boxes of their own
  // (in their leaves, the walk gave them an empty box).
  const std::size_t chunks = (tree.others.size() + kOthersChunk - 1) / kOthersChunk;
  std::vector<std::vector<std::int32_t>> extras(chunks);
  std::vector<std::vector<StoredBox>> extraBoxes(chunks);
  std::vector<std::vector<std::int32_t>> lonely(chunks);
  ParallelFor(tree.others.size(), kOthersChunk, [&](std::size_t begin, std::size_t end) {
    const std::size_t chunk = begin / kOthersChunk;
    for (std::size_t i = begin; i < end; ++i) {
      const std::int32_t o = tree.others[i];
      Patch& patch = patches[static_cast<std::size_t>(o)];
      if (NearLight(tree.cornerBounds[static_cast<std::size_t>(o)], walk.place)) {
        continue;  // the walk prepared it
      }
      const SegmentBox box =
          PrepareAndBox(static_cast<std::size_t>(o), patch, tree.reach[static_cast<std::size_t>(o)],
                        walk.place, boxes);
      if (box.lo[0] <= box.hi[0] && box.lo[1] <= box.hi[1] && box.lo[2] <= box.hi[2]) {
        extras[chunk].push_back(o);
        extraBoxes[chunk].push_back(Store(box));
      }
      if (PatchInRange(patch, light)) lonely[chunk].push_back(o);
    }
  });
  Concatenate(extras, boxes.extras);
  Concatenate(extraBoxes, boxes.extraBoxes);
  Concatenate(lonely, boxes.lonelyReceivers);
}

}  // namespace baker
