#pragma once

// The shadow test of one light over the patch tree: the boxes of what the light
// needs (BoxLight, light_boxes.cpp), and the search through them (ShadowSearch).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "baker/lighting/lighting.h"
#include "baker/lighting/segment_box.h"

namespace baker {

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
void BoxLight(const BakeLight& light, const PatchTree& tree, PatchArray& patches,
              LightBoxes& boxes);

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
    BoxPair& pair = pairs_[count_ / 2];
    const std::size_t lane = count_ % 2;
    for (int a = 0; a < 3; ++a) {
      pair.bound[0][a][lane] = box.lo[a];
      pair.bound[1][a][lane] = box.hi[a];
    }
    count_ += take ? 1 : 0;
  }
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
  ShadowSearch(const PatchTree& tree, PatchArray& patches, LightBoxes& boxes);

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
  std::int32_t BlockerAmong(Vec3 d, Candidates& candidates, std::size_t receiver) const;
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
  PatchArray& patches_;
  LightBoxes& boxes_;
};

}  // namespace baker
