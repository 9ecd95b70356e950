#pragma once

#include <cstddef>
#include <vector>

#include "baker/lighting/lighting.h"

struct Vec3d {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Chooses, for one light, the occluders worth testing against the lumels of each
// receiving patch. An occluder is left out only when SegmentBlocked provably returns
// false for it for every lumel the light can reach (see shadow_culling.cpp), so the
// lit flags are exactly those of testing every other patch. Needs the patches'
// light-relative planes prepared for this light.
class OccluderCulling {
 public:
  OccluderCulling(const std::vector<Patch>& patches, Vec3 light, ShadowCulling mode);

  // Occluders that may block a lumel of patches[receiver]; never the receiver
  // itself. Valid until the next call.
  const std::vector<std::size_t>& ForReceiver(std::size_t receiver);
  // The empty list, for receivers that take no shadows.
  const std::vector<std::size_t>& None() const { return none_; }

 private:
  struct Occluder {
    std::size_t index = 0;
    int edgeCount = 0;
    Vec3d edges[4];
  };
  // Occluders whose light-relative planes are bit for bit the same.
  struct PlaneGroup {
    Vec3d normal;
    double distance = 0.0;
    bool testable = false;          // far enough from the light for the plane test
    std::vector<Occluder> members;  // in patch order
  };

  const std::vector<Patch>& patches_;
  Vec3 light_;
  ShadowCulling mode_;
  std::vector<std::size_t> nearLight_;  // occluders that may block some lumel in range
  std::vector<PlaneGroup> planes_;
  std::vector<std::size_t> forReceiver_;
  std::vector<std::size_t> none_;
};
