#pragma once

// The shadow search: the patch tree (patch_tree.cpp), the boxes of what one light
// needs (BoxLight, light_boxes.cpp), and the search through them (ShadowSearch),
// which finds the same blockers as testing every other patch (README.md here says
// why).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "baker/lighting/light_transfer.h"
#include "baker/lighting/patches.h"
#include "baker/lighting/shadow/plane_store.h"
#include "baker/lighting/shadow/segment_box.h"
#include "common/large_block.h"

namespace baker {

// The box of a patch's corners; finite is false when some corner is not finite (then
// lo and hi tell nothing).
struct CornerBounds {
  float lo[3];
  float hi[3];
  bool finite = false;
};

// A bounding-volume hierarchy over the patches, by the places of their centres. It
// only orders the search for occluders: the boxes that decide which occluders a
// segment may meet are computed anew for each light (see shadow_search.h), so a
// tree that fits the geometry badly costs speed, never a different result.
//
// Built once from the patches' corners and their lumels' positions and normals, which
// stay fixed for the rest of a bake; a tree built before they change must be built
// again.
struct PatchTree {
  // Splits by the surface area heuristic stop at this depth; below it every split
  // halves the patches, so no path from the root is longer than kMaxDepth.
  static constexpr int kSurfaceDepth = 40;
  static constexpr int kMaxDepth = kSurfaceDepth + 64;
  struct Node {
    // Inner node: index of the left child, the right child follows it. Leaf: first
    // entry of `order` that belongs to it.
    std::int32_t first = 0;
    std::int32_t count = 0;  // patches of a leaf; 0 for an inner node
  };
  // The box of a patch's lumel positions; finite is false when some coordinate is not
  // a finite number (then lo and hi tell nothing).
  struct LumelBounds {
    Vec3 lo;
    Vec3 hi;
    bool finite = true;
    // Every lumel's normal is the patch's planeNormal (one that is not a number
    // never is).
    bool planeNormals = false;
  };
  // Where a patch can cast a shadow from a light, as far as the patch alone can tell
  // (see occluder_reach.h): patches in a plane across an axis, whose edge planes a
  // light within farLimit of their corners orients as the exact ones, can block only
  // near themselves.
  struct Reach {
    float farLimit = 0.0f;      // up to this distance from the light, the edge planes are sure
    float shortestEdge = 0.0f;  // the length of its shortest edge, rounded down
    std::int8_t axis = -1;      // along which all its corners share one coordinate; -1 for none
  };
  // The same for the patches under a node, for the walk of a light over the tree.
  struct NodeReach {
    float lo[3];  // box of the corners of its patches whose corners are finite
    float hi[3];
    float farLimit[3];  // by axis: the least farLimit of its patches across that axis
  };
  common::LargeVector<Node> nodes;          // nodes[0] is the root; children follow their parent
  common::LargeVector<std::int32_t> order;  // every patch number once, each leaf's in one run
  // By node: for the roots of the pieces, subtrees that together hold every patch
  // once, each with a few hundred patches at most (or a leaf), the number of patches
  // under it; 0 for every other node. The per-light work is shared out among the
  // cores by pieces.
  common::LargeVector<std::int32_t> pieceRoot;
  common::LargeVector<LumelBounds> lumelBounds;    // by patch number
  common::LargeVector<Reach> reach;                // by patch number
  common::LargeVector<CornerBounds> cornerBounds;  // by patch number
  common::LargeVector<NodeReach> nodeReach;        // by node
  common::LargeVector<std::int32_t> others;        // the patches across no axis (reach axis -1)
  // K of --extra K whose sub-samples lumelBounds holds as well as the lumels (0: the
  // lumels alone); see WidenLumelBoundsBySubSamples.
  int subSamples = 0;
};

// What the shadow search knows of the light being transferred (see shadow_search.h).
// Kept from light to light so that a light touches only the entries it needs.
struct LightBoxes {
  // The boxes of the patches of every leaf the walk visits, each leaf's side by side
  // in the tree's order; by node, where a visited leaf's start. A light visits a few
  // hundred leaves of a level's thousands.
  common::LargeVector<StoredBox> patchBoxes;
  common::LargeVector<std::int32_t> leafBoxes;
  common::LargeVector<StoredBox> nodeBoxes;   // by node
  common::LargeVector<std::uint8_t> inRange;  // by patch number: the light may change its lumels
  std::vector<std::int32_t> extras;           // occluders found outside the walk of the tree
  std::vector<StoredBox> extraBoxes;          // their boxes
  std::vector<std::int32_t> receivingLeaves;  // leaves with a patch the light reaches
  std::vector<std::int32_t> lonelyReceivers;  // patches it reaches outside those leaves
  // A patch boxed from its corners alone (LocalBlockingBox) is prepared for the light
  // (PrepareShadowPlanes) only when a segment is first tested against it: prepared
  // holds, by patch number, the serial of the light it was last prepared for (serial
  // - 1 while a thread prepares it) and where in planes its planes lie, side by side,
  // so that the test of a candidate finds both at once.
  struct Prepared {
    std::uint32_t serial = 0;
    std::uint32_t entry = 0;
  };
  Vec3 light;
  std::uint32_t serial = 0;  // even, counted up by 2 for every light
  common::LargeVector<Prepared> prepared;
  PlaneStore planes;  // the planes of the patches prepared for the light
};

// Builds the patch tree of patches (a leaf holds at most a few dozen patches), on every
// core.
PatchTree BuildPatchTree(const PatchArray& patches);
// What the tree keeps of each patch, by patch number: the box of its lumels
// (planeNormals included), its reach and the box of its corners (MeasureReach and
// CornerBoundsOf in occluder_reach.h). Each patch's entries may be filled on any core.
struct PatchMeasures {
  explicit PatchMeasures(std::size_t count)
      : lumelBounds(count), reach(count), cornerBounds(count) {}
  common::LargeVector<PatchTree::LumelBounds> lumelBounds;
  common::LargeVector<PatchTree::Reach> reach;
  common::LargeVector<CornerBounds> cornerBounds;
};
// The same in two steps, for a caller that fills the lumel grids meanwhile: the shape
// of the tree (nodes, order and pieces), from the patches' corners alone; then the
// rest, from the measures of every patch. The shape is built on every core; while one
// core splits the top of the tree, the others run beside(0) to beside(besideCount - 1)
// (the caller's own work, each task on any core).
PatchTree BuildPatchTreeShape(const PatchArray& patches, std::size_t besideCount = 0,
                              const std::function<void(std::size_t)>& beside = {});
void CompletePatchTree(PatchMeasures measures, PatchTree& tree);
// The box of a patch's lumel positions, and whether their normals are its plane's.
PatchTree::LumelBounds LumelBoundsOf(const Patch& patch);
// Widens every patch's lumel box by the positions of the k x k sub-samples of its
// lumels (SubSamplePosition), so that what the box tells of the lumels (the ends a
// leaf gathers for, the receivers a light skips) holds for the sub-samples too. On
// every core; sets tree.subSamples to k.
void WidenLumelBoundsBySubSamples(const PatchArray& patches, int k, PatchTree& tree);

// The box of d = lumel position - light over the lumels that bounds (finite) holds.
SegmentBox LumelEnds(const PatchTree::LumelBounds& bounds, Vec3 light);

// Finds the patches that may block a segment within the light's reach, through the
// tree and occluder_reach.h without visiting the others, prepares for the light
// (PrepareShadowPlanes) those whose boxes need their planes (the others the search
// prepares when it first tests them), and fills boxes for the light: the blocking
// boxes of those patches, the box of every node the walk of the tree visits (empty
// for the nodes it leaves out), the extras with their boxes, the leaves with a patch
// the light reaches (PatchInRange, and not one whose every lumel it skips:
// receiver_cull.h; with inRange set for their patches) and the lonely receivers. The
// work is shared out over every core.
void BoxLight(const BakeLight& light, const PatchTree& tree, const PatchArray& patches,
              LightBoxes& boxes);
// The same for several lights at once, boxes[i] for lights[i], with the work of all of
// them shared out over the cores together.
void BoxLights(std::span<const BakeLight* const> lights, std::span<LightBoxes* const> boxes,
               const PatchTree& tree, const PatchArray& patches);

// The patches that the receivers of one leaf gather (ShadowSearch::Gather), with their
// blocking boxes side by side, two to a pair, so that a segment is tested against two
// boxes at a time. Their order is free.
class Candidates {
 public:
  std::size_t size() const { return count_; }
  std::int32_t operator[](std::size_t i) const { return patches_[i]; }
  void Clear() { count_ = 0; }
  // Room for more candidates to be offered.
  void MakeRoom(std::size_t more);
  // Adds the patch when take holds; either way without a branch, into the room made.
  void Offer(bool take, std::int32_t patch, const StoredBox& box) {
    patches_[count_] = patch;
    boxes_[count_] = box;
    BoxPair& pair = pairs_[count_ / 2];
    const std::size_t lane = count_ % 2;
    for (int a = 0; a < 3; ++a) {
      pair.bound[0][a][lane] = box.lo[a];
      pair.bound[1][a][lane] = box.hi[a];
    }
    count_ += take ? 1 : 0;
  }
  const StoredBox& box(std::size_t i) const { return boxes_[i]; }
  // Candidate i takes the place of candidate 0, and candidate 0 its place.
  void MoveToFront(std::size_t i);
  // Meets(ray, box) for the boxes of candidates 2 pair and 2 pair + 1: bit 0 and bit 1
  // (bit 1 clear where the pair has one candidate).
  int PairMeets(const Ray& ray, std::size_t pair) const;
  std::size_t pairs() const { return (count_ + 1) / 2; }

 private:
  // bound[0] the lows, bound[1] the highs, by axis, of two boxes (widened to double,
  // which is exact).
  struct alignas(16) BoxPair {
    double bound[2][3][2];
  };
  std::size_t count_ = 0;
  std::vector<std::int32_t> patches_;  // the room: count_ candidates and what follows
  std::vector<StoredBox> boxes_;       // their boxes, as offered
  std::vector<BoxPair> pairs_;
};

// The shadow test of one light over the boxes BoxLight filled: visits only the
// patches whose blocking boxes the segment meets, and asks SegmentBlocked about them.
// Since every segment that SegmentBlocked reports blocked meets its occluder's box,
// and a patch without a box blocks no segment within reach, the answer is that of
// testing every other patch. The searches may run on any number of threads until
// BoxLight runs again; a patch any of them returns is prepared for the light.
class ShadowSearch {
 public:
  ShadowSearch(const PatchTree& tree, const PatchArray& patches, LightBoxes& boxes);

  // True when a patch other than patches[receiver] blocks the segment from the light
  // to the light + d.
  bool Blocked(Vec3 d, std::size_t receiver) const;

  // The same in two steps, for the many lumels of a few neighbouring receivers:
  // Gather finds, once, the patches whose boxes a segment from the light to some
  // point of ends (a light-relative box; only its part within reach counts) meets;
  // BlockerAmong then tests one d within reach that lies in ends against them,
  // skipping patches[receiver], and returns the first that blocks its segment, or -1;
  // it moves the one it returns to the front of candidates.
  void Gather(const SegmentBox& ends, Candidates& found) const;
  // The candidates of gathered (for ends that hold these) whose boxes a segment from
  // the light to some point of ends can meet, for the segments of a few points close
  // together, such as the sub-samples of one lumel.
  void Narrow(const SegmentBox& ends, const Candidates& gathered, Candidates& found) const;
  std::int32_t BlockerAmong(Vec3 d, Candidates& candidates, std::size_t receiver) const;
  // The planes of patch p, which a search returned (so it is prepared for the light).
  const ShadowPlanes& Planes(std::size_t p) const {
    return boxes_.planes[boxes_.prepared[p].entry];
  }
  // How many patches other than patches[receiver] Blocked would ask SegmentBlocked
  // about if none of them blocked the segment.
  std::size_t CountCandidates(Vec3 d, std::size_t receiver) const;

 private:
  // Calls visit(patch number) for every patch other than receiver whose box the
  // segment meets, until visit returns true; returns whether it did.
  template <class Visit>
  bool Search(Vec3 d, std::size_t receiver, const Visit& visit) const;

  // Prepares patches_[p] for the light unless it is (see LightBoxes::prepared); any
  // thread may ask, and one prepares it while the others wait.
  void EnsurePrepared(std::size_t p) const;

  const PatchTree& tree_;
  const PatchArray& patches_;
  LightBoxes& boxes_;
};

}  // namespace baker
