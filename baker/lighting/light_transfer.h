#pragma once

// Direct light transfer: each light adds its light to the lumels it reaches, with
// shadows from the other patches. The plain lumel-by-lumel loop and the four-lane
// one (shadow/lumel_lanes.h) take their factors and cuts from here.

#include <cstdint>
#include <functional>

#include "baker/lighting/patches.h"
#include "baker/lighting/sub_samples.h"
#include "baker/lighting/vec3.h"

namespace baker {

struct BakeScene;  // bake_driver.h

// A light reaches a lumel or a patch corner whose squared distance is at most this
// (600 world units), compared in single precision.
constexpr float kRangeSquared = 360000.0f;
// A light whose colour components sum to less than this gives no light at all.
constexpr double kLightCut = 0.05;
// The intensity of the directed term and of the point term: the term's factors times
// the light's intensity over the squared distance.
constexpr double kDirectedFactor = 1000.0;
constexpr double kPointFactor = 100.0;
// Every colour channel of a contribution is the intensity times the light's channel
// times this.
constexpr double kColourFactor = 1.33;
// A contribution whose channels sum to less than this is not added.
constexpr double kContributionCut = 0.02;

// A patch as an occluder of one light: its planes relative to the light. Kept apart
// from the Patch, so that several lights may be transferred at once.
struct ShadowPlanes {
  Vec3 lightNormal;  // faces the light: lightDistance <= 0
  float lightDistance = 0.0f;
  Vec3 edgeNormals[4];           // plane through the light and edge k, facing the centre
  std::int32_t cornerCount = 0;  // the patch's
};

// Fills planes with the light-relative plane and edge planes of patch for a light at
// position.
void PrepareShadowPlanes(const Patch& patch, Vec3 lightPosition, ShadowPlanes& planes);
ShadowPlanes ShadowPlanesOf(const Patch& patch, Vec3 lightPosition);
// Its two halves: the plane (lightNormal, lightDistance, cornerCount), then the edge
// planes.
void PrepareShadowPlane(const Patch& patch, Vec3 lightPosition, ShadowPlanes& planes);
void PrepareShadowEdges(const Patch& patch, Vec3 lightPosition, ShadowPlanes& planes);

// True when some corner of the patch, or its centre, lies within range of the light:
// only such a patch receives its light.
bool PatchInRange(const Patch& patch, Vec3 light);

// True when occluder, prepared for the light, blocks the segment from the light to
// the point light + d.
bool SegmentBlocked(Vec3 d, const ShadowPlanes& occluder);

// How TransferLight finds the patches that shadow a lumel. The lumel colours and lit
// flags are the same either way.
//  - kOn: the patch tree narrows each shadow test to the occluders whose boxes the
//    segment from the light meets, and the receiving patches are shared out over
//    every core of the machine.
//  - kOff: the reference: on the calling thread, every other patch is tested in
//    patch order until one blocks the segment.
enum class ShadowCulling { kOn, kOff };

// Adds the direct light of scene.lights[lightIndex], with shadows from the other
// patches, to the lumels of every patch.
// extra: kNoExtra, or K of --extra K: each lumel takes the mean of its K x K
// sub-samples moved onto its face (sub_samples.h).
void TransferLight(std::int32_t lightIndex, BakeScene& scene,
                   ShadowCulling culling = ShadowCulling::kOn, int extra = kNoExtra);

// TransferLight for every light of the scene, in light order, with the same lumel
// colours and lit flags; with kOn, several lights at a time in one pass over the
// receivers, so that the cores do not wait at the end of each light. Calls
// beforeLight(index) on the calling thread for every light, in light order, before
// that light's light is added.
void TransferLights(BakeScene& scene, ShadowCulling culling, int extra,
                    const std::function<void(std::uint32_t)>& beforeLight);

}  // namespace baker
