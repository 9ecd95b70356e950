#pragma once

// Bounced light (solvane --bounce N): after the direct light, every lumel passes on
// a part of the light it received, its patch's texture colour times it, to the
// lumels it can see, N times over.
//
// Step 0 is what the lights added to a lumel. Step k: every lumel L emits B = rho *
// E(k - 1) (rho: its patch's texture colour clamped to [0, 1]), and a lumel R of
// another patch receives B w cos_L cos_R / (pi r^2 + w) from it, where r = |X_R - X_L|
// <= 600, w is L's weight (bounce_samples.h), cos_L = max(0, -N_L.u), cos_R =
// max(0, N_R.u) with u = (X_R - X_L) / r, unless a third patch blocks the segment
// from X_L to X_R (the lights' shadow test with X_L as the light; receivers of faces
// that take no shadows are never blocked). Each lumel's colour gains E(1) + ... + E(N).

#include <cstdint>
#include <functional>
#include <vector>

#include "baker/lighting/bounce/bounce_samples.h"
#include "baker/lighting/lumel_grid.h"
#include "baker/lighting/patches.h"

namespace baker {

struct BakeScene;  // bake_driver.h

// solvane --bounce N takes N from 0 to kMaxBounces.
constexpr int kMaxBounces = 8;

// How the steps find what each lumel receives.
//  - kClusters: far lumels of a patch are taken together (bounce_clusters.cpp), on
//    every core.
//  - kEveryPair: the reference: every emitting lumel with every receiving lumel,
//    the shadow test against every other patch. For small maps.
enum class BounceSearch { kClusters, kEveryPair };

// Called on the calling thread as a step goes on: its number (1 to N) and how far it
// is, in percent.
using BounceProgress = std::function<void(int step, std::uint32_t percent)>;

// Multiplies the colour every lumel starts from by ambient (rounded to float) and
// returns, by patch, that colour (the colour of its lumels; black for a patch
// without lumels). Called before the direct light.
std::vector<Colour> ScaleStartingColours(PatchArray& patches, double ambient);

// Adds bounces steps of bounced light to the lumels of scene, whose direct light is
// done; startColours as ScaleStartingColours returned them. progress may be empty.
void BounceLight(BakeScene& scene, const std::vector<Colour>& startColours, int bounces,
                 BounceSearch search, const BounceProgress& progress);

// One step: received, by lumel of samples, from emitted (B, by lumel). Exposed for
// the tests, which compare the searches step by step.
void BounceStep(const BakeScene& scene, const BounceSamples& samples, const LumelLight& emitted,
                LumelLight& received, BounceSearch search, const BounceProgress& progress,
                int step);

}  // namespace baker
