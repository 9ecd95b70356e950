#pragma once

// The fast search of bounce.h: far lumels of a patch are taken together.

#include "baker/lighting/bounce/bounce.h"

namespace baker {

// How near a cluster of emitting lumels (a whole patch, or a tile of its grid) may
// come before it is opened: a receiver closer to its centre than this many times its
// radius takes its parts instead.
constexpr double kClusterOpening = 6.0;
constexpr double kShadowedOpening = 12.0;
// A tile is this many lumels a side.
constexpr int kClusterTile = 4;

// BounceStep's kClusters search. Each receiving patch is worked on by one thread; the
// sum of each lumel takes the emitting patches in patch order, so that the result is
// the same on every number of threads.
void StepByClusters(const BakeScene& scene, const BounceSamples& samples, const LumelLight& emitted,
                    LumelLight& received, const BounceProgress& progress, int step);

}  // namespace baker
