#pragma once

// The shadow test of one light over the patch tree.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "baker/lighting/lighting.h"
#include "baker/lighting/segment_box.h"

// The box of d = lumel position - light over the lumels that bounds (finite) holds.
SegmentBox LumelEnds(const PatchTree::LumelBounds& bounds, Vec3 light);

// The shadow test of one light over the patch tree: visits only the patches whose
// blocking boxes the segment meets, and asks SegmentBlocked about them. Since every
// segment that SegmentBlocked reports blocked meets its occluder's box, the answer
// is that of testing every other patch.
//
// Fill the boxes, for patches prepared for the light, with BoxPatches over all
// patches (in any split, from any threads), then BoxPiece for every piece of the
// tree (in any order, from any threads), then BoxTop; the searches may then run on
// any number of threads until the patches are prepared again.
class ShadowSearch {
 public:
  ShadowSearch(const PatchTree& tree, const std::vector<Patch>& patches);

  // The blocking boxes of patches[begin, end).
  void BoxPatches(std::size_t begin, std::size_t end);
  // The boxes of the nodes of tree.pieces[piece].
  void BoxPiece(std::size_t piece);
  // The boxes of tree.topNodes, once every piece has its boxes.
  void BoxTop();

  // True when a patch other than patches[receiver] blocks the segment from the light
  // to the light + d.
  bool Blocked(Vec3 d, std::size_t receiver) const;

  // The same in two steps, for the many lumels of a few neighbouring receivers:
  // Gather finds, once, the patches whose boxes a segment from the light to some
  // point of ends (a light-relative box; only its part within reach counts) meets;
  // BlockerAmong then tests one d within reach that lies in ends against them,
  // skipping patches[receiver], and returns the first that blocks its segment, or -1.
  void Gather(const SegmentBox& ends, std::vector<std::int32_t>& found) const;
  std::int32_t BlockerAmong(Vec3 d, const std::vector<std::int32_t>& candidates,
                            std::size_t receiver) const;
  // How many patches other than patches[receiver] Blocked would ask SegmentBlocked
  // about if none of them blocked the segment.
  std::size_t CountCandidates(Vec3 d, std::size_t receiver) const;

 private:
  // Calls visit(patch number) for every patch other than receiver whose box the
  // segment meets, until visit returns true; returns whether it did.
  template <class Visit>
  bool Search(Vec3 d, std::size_t receiver, const Visit& visit) const;
  // Boxes the nodes under node at; returns the node's box.
  SegmentBox BoxSubtree(std::int32_t at);

  const PatchTree& tree_;
  const std::vector<Patch>& patches_;
  std::vector<SegmentBox> patchBoxes_;  // by patch number
  std::vector<SegmentBox> nodeBoxes_;   // by node
};
