#pragma once

// The fast search of bounce.h: far lumels of a patch are taken together.

#include "baker/lighting/bounce/bounce.h"

namespace baker {

// When a cluster of emitting lumels (a whole patch, or a tile of its grid) gives its
// light as one point at its centre; otherwise the receiver takes its parts. Never
// nearer than kClusterOpening times its radius. Beyond that, with no occluder
// between the two patches, when the error of taking it as one point, about its
// light there times (radius / distance)^2, stays below kClusterError; with occluders,
// when all its light there stays below kShadowedLight (the shadow test then takes the
// share of five segments, from its centre and its four extreme lumels, that is not
// blocked). Light of 1.0 is a texel channel of 255.
constexpr double kClusterOpening = 2.0;
constexpr double kClusterError = 5e-4;
constexpr double kShadowedLight = 5e-3;
// A tile is this many lumels a side.
constexpr int kClusterTile = 4;

// BounceStep's kClusters search. Each receiving patch is worked on by one thread; the
// sum of each lumel takes the emitting patches in patch order, so that the result is
// the same on every number of threads.
void StepByClusters(const BakeScene& scene, const BounceSamples& samples, const LumelLight& emitted,
                    LumelLight& received, const BounceProgress& progress, int step);

}  // namespace baker
