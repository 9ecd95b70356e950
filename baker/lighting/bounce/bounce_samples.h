#pragma once

// The lumels of a scene as bounced light sees them: each one a point moved into its
// face, as --extra 1 moves it, with the area of its face that it stands for.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "baker/lighting/lumel_grid.h"
#include "baker/lighting/patches.h"
#include "baker/lighting/sub_samples.h"
#include "baker/lighting/vec3.h"
#include "common/large_block.h"

namespace baker {

// The area, in square world units, of the part of frame's face inside the cell of
// lumel (i, j): the parallelogram (i - 1 +- 0.5, j - 1 +- 0.5) of the grid's own
// coordinates, of area |stepA x stepB|. A full cell inside the face, a part at its
// edges, 0 for a margin lumel wholly outside (or a face of no area).
double CellWeight(const FaceFrame& frame, std::int32_t i, std::int32_t j);

// Every lumel of every patch, patch by patch and within a patch in grid order.
struct BounceSamples {
  // By patch: the index of its first lumel; one more entry for the end.
  std::vector<std::size_t> first;
  // By patch: its lumels, whose positions lie moved into the face.
  std::vector<const Lumel*> lumels;
  common::LargeVector<float> weight;  // CellWeight

  std::size_t size() const { return weight.size(); }
  // Sample l, which belongs to patch p.
  const Lumel& LumelOf(std::size_t p, std::size_t l) const { return lumels[p][l - first[p]]; }
  Vec3 Position(std::size_t p, std::size_t l) const { return LumelOf(p, l).position; }
};

// The samples of patches. The direct light is done with the lumels' positions: each
// is moved into its face (SubSamplePosition of --extra 1), where the bounced light
// takes it. A patch whose grid does not hold width x height lumels (no grid at all)
// gets no samples.
BounceSamples MakeBounceSamples(PatchArray& patches);

// One channel triple per lumel of BounceSamples, in its order.
using LumelLight = common::LargeVector<Colour>;

}  // namespace baker
