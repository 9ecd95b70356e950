// The walk of one light over the patch tree: the patches it needs are prepared and
// boxed, the nodes it visits get the box around their children's, and every other
// patch and node is left as it was (occluder_reach.cpp says why they cannot block).

#include <algorithm>
#include <cstdint>
#include <span>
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
SegmentBox PrepareAndBox(std::size_t p, const Patch& patch, const PatchTree::Reach& reach,
                         const LightPlace& place, LightBoxes& boxes) {
  SegmentBox local;
  if (LocalBlockingBox(patch, reach, place, local)) return local;
  boxes.prepared[p].serial = boxes.serial;
  const std::uint32_t entry = boxes.planes.Add();
  boxes.prepared[p].entry = entry;
  ShadowPlanes& planes = boxes.planes[entry];
  PrepareShadowPlane(patch, boxes.light, planes);
  if (PlaneOutOfReach(planes)) return EmptyBox();
  PrepareShadowEdges(patch, boxes.light, planes);
  return BlockingBox(planes);
}

// The walk of one piece of the tree: the leaves with a patch the light reaches, and
// the place in patchBoxes of the LightBoxes for the boxes of the patches of the next
// leaf it visits (a piece has room there for every patch under it).
struct PieceWalk {
  std::vector<std::int32_t> receiving;
  std::size_t nextBox = 0;
};

struct Walk {
  const PatchTree& tree;
  const PatchArray& patches;
  LightBoxes& boxes;
  const BakeLight& bakeLight;
  Vec3 light;
  LightPlace place;

  // Boxes the subtree under node `at`, which the light may need, into out. Returns the
  // node's box.
  StoredBox BoxSubtree(std::int32_t at, PieceWalk& out) const {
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
      boxes.leafBoxes[static_cast<std::size_t>(at)] = static_cast<std::int32_t>(out.nextBox);
      StoredBox* const leafBoxes = boxes.patchBoxes.data() + out.nextBox;
      out.nextBox += static_cast<std::size_t>(node.count);
      bool receives = false;
      for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
        const auto p = static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)]);
        const Patch& patch = patches[p];
        const CornerBounds& corners = tree.cornerBounds[p];
        const bool near = NearLight(corners, place);
        const StoredBox own = Store(LightNeedsPatch(tree.reach[p], corners, place, near)
                                        ? PrepareAndBox(p, patch, tree.reach[p], place, boxes)
                                        : EmptyBox());
        leafBoxes[e - node.first] = own;
        box = Grown(box, own);
        // A patch the light reaches is near it, unless a corner is not finite (the
        // others' pass looks at those). One whose lumels all face away, lie behind a
        // directed light or beyond the range is left alone.
        const bool reached = (near || place.everything) && PatchInRange(patch, light) &&
                             !LightSkipsEveryLumel(patch, tree.lumelBounds[p], bakeLight);
        boxes.inRange[p] = reached ? 1 : 0;
        receives = receives || reached;
      }
      if (receives) out.receiving.push_back(at);
    } else {
      for (std::int32_t child = node.first; child < node.first + 2; ++child) {
        if (LightMayNeedNode(tree.nodeReach[static_cast<std::size_t>(child)], place)) {
          box = Grown(box, BoxSubtree(child, out));
        } else {
          boxes.nodeBoxes[static_cast<std::size_t>(child)] = Store(EmptyBox());
        }
      }
    }
    boxes.nodeBoxes[static_cast<std::size_t>(at)] = box;
    return box;
  }
};

// Makes boxes ready for a walk of light: every array sized for the scene, the lists
// emptied, and a new serial.
void StartLight(Vec3 light, const PatchTree& tree, const PatchArray& patches, LightBoxes& boxes) {
  const StoredBox empty = Store(EmptyBox());
  boxes.leafBoxes.resize(tree.nodes.size(), 0);
  boxes.inRange.resize(patches.size(), 0);
  // The walk prepares a patch once, and so does the pass over the patches across no
  // axis.
  boxes.planes.Reset(2 * patches.size());
  boxes.light = light;
  boxes.serial += 2;
  if (boxes.serial == 0 || boxes.prepared.size() != patches.size()) {
    // A new scene, or the serials came round: no patch is prepared for this light.
    boxes.prepared.assign(patches.size(), {});
    boxes.serial = 2;
  }
  boxes.nodeBoxes.resize(tree.nodes.size(), empty);
  boxes.extras.clear();
  boxes.extraBoxes.clear();
  boxes.receivingLeaves.clear();
  boxes.lonelyReceivers.clear();
}

// A piece of the tree for one light of the batch, with its room in the light's
// patchBoxes.
struct PieceJob {
  std::size_t light = 0;
  std::int32_t root = 0;
  std::size_t firstBox = 0;
  std::int32_t patches = 0;  // under the root
};

// A chunk of the patches across no axis for one light of the batch.
struct OthersJob {
  std::size_t light = 0;
  std::size_t begin = 0;
};

}  // namespace

void BoxLights(std::span<const BakeLight* const> lights, std::span<LightBoxes* const> boxes,
               const PatchTree& tree, const PatchArray& patches) {
  std::vector<Walk> walks;
  walks.reserve(lights.size());
  for (std::size_t b = 0; b < lights.size(); ++b) {
    StartLight(lights[b]->position, tree, patches, *boxes[b]);
    walks.push_back({tree, patches, *boxes[b], *lights[b], lights[b]->position,
                     MakeLightPlace(lights[b]->position)});
  }
  if (tree.nodes.empty()) return;

  // For each light, the nodes above the pieces, parents first, walked for every
  // light on its own core; then the pieces of every light on every core, the largest
  // first; then, light by light, the boxes of those nodes from the bottom up.
  const StoredBox empty = Store(EmptyBox());
  std::vector<std::vector<std::int32_t>> upper(lights.size());
  std::vector<std::vector<PieceJob>> piecesOf(lights.size());
  std::vector<std::size_t> boxCounts(lights.size(), 0);
  ParallelFor(lights.size(), 1, [&](std::size_t first, std::size_t last) {
    std::vector<std::int32_t> stack;
    for (std::size_t b = first; b < last; ++b) {
      const Walk& walk = walks[b];
      std::size_t boxCount = 0;
      if (LightMayNeedNode(tree.nodeReach[0], walk.place)) {
        stack.push_back(0);
      } else {
        walk.boxes.nodeBoxes[0] = empty;
      }
      while (!stack.empty()) {
        const std::int32_t at = stack.back();
        stack.pop_back();
        if (const std::int32_t count = tree.pieceRoot[static_cast<std::size_t>(at)]; count != 0) {
          piecesOf[b].push_back({b, at, boxCount, count});
          boxCount += static_cast<std::size_t>(count);
          continue;
        }
        upper[b].push_back(at);
        const PatchTree::Node& node = tree.nodes[static_cast<std::size_t>(at)];
        for (std::int32_t child = node.first; child < node.first + 2; ++child) {
          if (LightMayNeedNode(tree.nodeReach[static_cast<std::size_t>(child)], walk.place)) {
            stack.push_back(child);
          } else {
            walk.boxes.nodeBoxes[static_cast<std::size_t>(child)] = empty;
          }
        }
      }
      boxCounts[b] = boxCount;
    }
  });
  // Grown only: what lies beyond the light's room is never read. One light after the
  // other, so that no two lights' old and new arrays are held at once.
  for (std::size_t b = 0; b < lights.size(); ++b) {
    LightBoxes& into = walks[b].boxes;
    if (into.patchBoxes.size() < boxCounts[b]) into.patchBoxes.resize(boxCounts[b]);
  }
  std::vector<PieceJob> pieces;
  for (const std::vector<PieceJob>& own : piecesOf)
    pieces.insert(pieces.end(), own.begin(), own.end());
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const PieceJob& a, const PieceJob& b) { return a.patches > b.patches; });
  std::vector<PieceWalk> walked(pieces.size());
  ParallelFor(pieces.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      walked[i].nextBox = pieces[i].firstBox;
      walks[pieces[i].light].BoxSubtree(pieces[i].root, walked[i]);
    }
  });
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    LightBoxes& into = walks[pieces[i].light].boxes;
    into.receivingLeaves.insert(into.receivingLeaves.end(), walked[i].receiving.begin(),
                                walked[i].receiving.end());
  }
  for (std::size_t b = 0; b < lights.size(); ++b) {
    LightBoxes& into = walks[b].boxes;
    for (std::size_t i = upper[b].size(); i-- > 0;) {
      const auto at = static_cast<std::size_t>(upper[b][i]);
      const auto left = static_cast<std::size_t>(tree.nodes[at].first);
      into.nodeBoxes[at] = Grown(into.nodeBoxes[left], into.nodeBoxes[left + 1]);
    }
  }

  // The patches across no axis, one by one, for every light that is not off the grid:
  // those that are not near the light but whose plane may be within reach are the
  // extras, searched with boxes of their own (in their leaves, the walk gave them an
  // empty box).
  std::vector<OthersJob> others;
  for (std::size_t b = 0; b < lights.size(); ++b) {
    if (walks[b].place.everything) continue;
    for (std::size_t begin = 0; begin < tree.others.size(); begin += kOthersChunk) {
      others.push_back({b, begin});
    }
  }
  std::vector<std::vector<std::int32_t>> extras(others.size());
  std::vector<std::vector<StoredBox>> extraBoxes(others.size());
  std::vector<std::vector<std::int32_t>> lonely(others.size());
  ParallelFor(others.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t job = begin; job < end; ++job) {
      const Walk& walk = walks[others[job].light];
      const std::size_t last = std::min(tree.others.size(), others[job].begin + kOthersChunk);
      for (std::size_t i = others[job].begin; i < last; ++i) {
        const std::int32_t o = tree.others[i];
        const Patch& patch = patches[static_cast<std::size_t>(o)];
        if (NearLight(tree.cornerBounds[static_cast<std::size_t>(o)], walk.place)) {
          continue;  // the walk prepared it
        }
        const SegmentBox box =
            PrepareAndBox(static_cast<std::size_t>(o), patch,
                          tree.reach[static_cast<std::size_t>(o)], walk.place, walk.boxes);
        if (box.lo[0] <= box.hi[0] && box.lo[1] <= box.hi[1] && box.lo[2] <= box.hi[2]) {
          extras[job].push_back(o);
          extraBoxes[job].push_back(Store(box));
        }
        if (PatchInRange(patch, walk.light)) lonely[job].push_back(o);
      }
    }
  });
  for (std::size_t job = 0; job < others.size(); ++job) {
    LightBoxes& into = walks[others[job].light].boxes;
    into.extras.insert(into.extras.end(), extras[job].begin(), extras[job].end());
    into.extraBoxes.insert(into.extraBoxes.end(), extraBoxes[job].begin(), extraBoxes[job].end());
    into.lonelyReceivers.insert(into.lonelyReceivers.end(), lonely[job].begin(), lonely[job].end());
  }
}

void BoxLight(const BakeLight& light, const PatchTree& tree, const PatchArray& patches,
              LightBoxes& boxes) {
  const BakeLight* const lights[] = {&light};
  LightBoxes* const into[] = {&boxes};
  BoxLights(lights, into, tree, patches);
}

}  // namespace baker
