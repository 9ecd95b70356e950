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
  common::LargeVector<Vec3> position;  // moved into the face
  common::LargeVector<float> weight;   // CellWeight
};

// The samples of patches. A patch whose grid does not hold width x height lumels
// (no grid at all) gets none.
BounceSamples MakeBounceSamples(const PatchArray& patches);

// One channel triple per lumel of BounceSamples, in its order.
using LumelLight = common::LargeVector<Colour>;

}  // namespace baker
