#pragma once

// Which patches can cast a shadow from a light, found from the light's place and what
// was measured of each patch once per bake, without preparing the patches for the
// light (see occluder_reach.cpp for why the answer is safe).

#include <vector>

#include "baker/lighting/shadow/segment_box.h"
#include "baker/lighting/shadow/shadow_search.h"

namespace baker {

// How far, from the light, a patch that is not near it can still cast a shadow: a
// segment within range can be blocked only where its plane lies within this distance
// of the light.
constexpr double kPlaneReach = 601.0;
// A patch whose box of corners lies farther than this from the light, and whose edge
// planes are sure for the light, blocks no segment within range.
constexpr double kNearReach = 617.0;

// The reach of one patch: the axis it lies across and its far limit, or axis -1 when
// the bound does not cover it.
PatchTree::Reach MeasureReach(const Patch& patch);

// tree.nodeReach for the tree's nodes, from the reach and corner boxes of its
// patches (tree.reach and tree.cornerBounds); also tree.others.
void MeasureNodeReach(PatchTree& tree);

// The light's place as the walk of the tree sees it. When the bound does not cover a
// light (far outside the range of places it covers), every patch is needed.
struct LightPlace {
  double at[3];
  bool everything = false;
};
LightPlace MakeLightPlace(Vec3 light);

// The box of a patch's corners (kept for every patch in PatchTree::cornerBounds).
CornerBounds CornerBoundsOf(const Patch& patch);

// The box of the patch's corners lies within kNearReach of the light. False for a
// patch with a corner that is not finite.
bool NearLight(const CornerBounds& corners, const LightPlace& place);

// Whether the light needs the patch's blocking box, given NearLight: near, or across
// an axis with a plane within kPlaneReach and corners beyond the far limit, or any
// patch for a light the bound does not cover. For a patch across no axis (reach
// axis -1) only near counts here: such patches are looked at one by one.
bool LightNeedsPatch(const PatchTree::Reach& reach, const CornerBounds& corners,
                     const LightPlace& place, bool near);

// The blocking box (see blocking_box.h) of a patch across an axis for a light within
// its far limit, worked out from its corners, into box; false, leaving box unspecified,
// where the bound does not cover the pair (then BlockingBox gives it). The light's
// place must be the light's own.
bool LocalBlockingBox(const Patch& patch, const PatchTree::Reach& reach, const LightPlace& place,
                      SegmentBox& box);

// False only when no patch under the node passes LightNeedsPatch.
bool LightMayNeedNode(const PatchTree::NodeReach& node, const LightPlace& place);

}  // namespace baker
