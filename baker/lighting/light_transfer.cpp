// Direct light transfer: each light adds its light to every lumel it reaches, unless
// another patch blocks the segment between them.

#include <algorithm>
#include <cmath>

#include "baker/lighting/lighting.h"
#include "baker/lighting/parallel_for.h"
#include "baker/lighting/shadow_hierarchy.h"

namespace {

constexpr float kRangeSquared = 360000.0f;  // 600 world units
// Patches per chunk handed to a core: small enough to even out receivers of very
// different cost, large enough that handing out chunks costs nothing.
constexpr std::size_t kPatchChunk = 16;
constexpr std::size_t kPrepareChunk = 1024;

bool PatchInRange(const Patch& patch, Vec3 light) {
  for (int c = 0; c < patch.cornerCount; ++c) {
    Vec3 d = Sub(patch.corners[c], light);
    if (Dot(d, d) <= kRangeSquared) return true;
  }
  Vec3 d = Sub(patch.centre, light);
  return Dot(d, d) <= kRangeSquared;
}

// The light of one light on the lumels of one receiving patch. blocked(d) tells
// whether another patch blocks the segment from the light to the light + d.
template <class Blocked>
void LightReceiver(const BakeLight& light, Patch& receiver, const Blocked& blocked) {
  if (!PatchInRange(receiver, light.position)) return;
  const Colour& colour = light.colour;
  const bool takesShadows = (receiver.faceFlags & kNoShadowsFlag) == 0;
  for (Lumel& lumel : receiver.lumels) {
    Vec3 d = Sub(lumel.position, light.position);
    float d2 = Dot(d, d);
    if (d2 > kRangeSquared) continue;
    float k = 1.0f / std::sqrt(d2);
    Vec3 u = Scale(d, k);

    double intensity = 0.0;
    if ((light.kindBits & kDirectedTerm) != 0) {
      float s = Dot(u, light.direction);
      if (s < 0.0f) continue;
      float t = Dot(u, lumel.normal);
      if (s * t <= 0.0f) continue;
      intensity = s * t * light.directedIntensity * k * k * 1000.0;
    }
    if ((light.kindBits & kPointTerm) != 0) {
      float t = Dot(u, lumel.normal);
      if (t < 0.0f) continue;
      intensity = light.pointIntensity * k * k * 100.0;
    }
    double red = intensity * colour.red * 1.33;
    double green = intensity * colour.green * 1.33;
    double blue = intensity * colour.blue * 1.33;

    lumel.lit = 0;
    if (red + green + blue < 0.02) continue;
    lumel.lit = 1;
    if (takesShadows && blocked(d)) lumel.lit = 0;
    if (lumel.lit == 1) {
      lumel.colour.red += red;
      lumel.colour.green += green;
      lumel.colour.blue += blue;
    }
  }
}

// The box of d = lumel - light over the lumels of receiver that reach the shadow
// test (in range, or with a d2 that is not a number). False when such a d is not
// finite: those lumels are searched one by one.
bool LumelEnds(const Patch& receiver, Vec3 light, SegmentBox& ends) {
  ends = {{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}};
  for (const Lumel& lumel : receiver.lumels) {
    Vec3 d = Sub(lumel.position, light);
    float d2 = Dot(d, d);
    if (d2 > kRangeSquared) continue;
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) return false;
    const double c[3] = {d.x, d.y, d.z};
    for (int a = 0; a < 3; ++a) {
      ends.lo[a] = std::min(ends.lo[a], c[a]);
      ends.hi[a] = std::max(ends.hi[a], c[a]);
    }
  }
  return true;
}

// Every other patch, in patch order, until one blocks: the plain search.
void TransferByTestingEveryPatch(const BakeLight& light, std::vector<Patch>& patches) {
  for (Patch& patch : patches) PrepareShadowPlanes(patch, light.position);
  for (std::size_t r = 0; r < patches.size(); ++r) {
    LightReceiver(light, patches[r], [&](Vec3 d) {
      for (std::size_t o = 0; o < patches.size(); ++o) {
        if (o != r && SegmentBlocked(d, patches[o])) return true;
      }
      return false;
    });
  }
}

// The same light through the patch tree, on every core. Each receiving patch is
// lit by one thread, which writes only that patch's lumels.
void TransferThroughTree(const BakeLight& light, BakeScene& scene) {
  std::vector<Patch>& patches = scene.patches;
  if (scene.tree.order.size() != patches.size()) scene.tree = BuildPatchTree(patches);

  // One pass over the patches: which ones the light reaches, and each one's box. An
  // occluder whose plane is out of reach has an empty box and is never asked, so
  // its edge planes are not needed.
  ShadowSearch search(scene.tree, patches);
  std::vector<std::uint8_t> inRange(patches.size());
  ParallelFor(patches.size(), kPrepareChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      Patch& patch = patches[p];
      inRange[p] = PatchInRange(patch, light.position) ? 1 : 0;
      PrepareShadowPlane(patch, light.position);
      if (!PlaneOutOfReach(patch)) PrepareShadowEdges(patch, light.position);
    }
    search.BoxPatches(begin, end);
  });
  search.BoxNodes();
  std::vector<std::uint32_t> receivers;
  for (std::size_t p = 0; p < patches.size(); ++p) {
    if (inRange[p] != 0) receivers.push_back(static_cast<std::uint32_t>(p));
  }
  ParallelFor(receivers.size(), kPatchChunk, [&](std::size_t begin, std::size_t end) {
    std::vector<std::int32_t> candidates;
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t r = receivers[i];
      // Gathered when the first lumel of the patch reaches the shadow test.
      enum { kNotYet, kGathered, kPerLumel } state = kNotYet;
      // Neighbouring lumels are often blocked by the same patch: it is asked first.
      // Any other patch that blocks a segment decides it, whichever it is.
      std::int32_t lastBlocker = -1;
      LightReceiver(light, patches[r], [&](Vec3 d) {
        if (lastBlocker >= 0 && SegmentBlocked(d, patches[static_cast<std::size_t>(lastBlocker)])) {
          return true;
        }
        if (state == kNotYet) {
          SegmentBox ends;
          state = LumelEnds(patches[r], light.position, ends) ? kGathered : kPerLumel;
          if (state == kGathered) search.Gather(ends, r, candidates);
        }
        if (state == kPerLumel) return search.Blocked(d, r);
        std::int32_t blocker = search.BlockerAmong(d, candidates);
        if (blocker >= 0) lastBlocker = blocker;
        return blocker >= 0;
      });
    }
  });
}

}  // namespace

void PrepareShadowPlanes(Patch& patch, Vec3 lightPosition) {
  PrepareShadowPlane(patch, lightPosition);
  PrepareShadowEdges(patch, lightPosition);
}

void PrepareShadowPlane(Patch& patch, Vec3 lightPosition) {
  Vec3 r0 = Sub(patch.corners[0], lightPosition);
  Vec3 r1 = Sub(patch.corners[1], lightPosition);
  Vec3 r2 = Sub(patch.corners[2], lightPosition);
  Vec3 normal = DivideByLength(Cross(Sub(r2, r0), Sub(r1, r0)));
  float distance = Dot(normal, r0);
  if (distance > 0.0f) {
    normal = Negate(normal);
    distance = -distance;
  }
  patch.lightNormal = normal;
  patch.lightDistance = distance;
}

void PrepareShadowEdges(Patch& patch, Vec3 lightPosition) {
  Vec3 r[4];
  for (int k = 0; k < patch.cornerCount; ++k) r[k] = Sub(patch.corners[k], lightPosition);
  Vec3 toCentre = Sub(patch.centre, lightPosition);
  for (int k = 0; k < patch.cornerCount; ++k) {
    int next = k + 1 == patch.cornerCount ? 0 : k + 1;
    Vec3 edge = DivideByLength(Cross(r[next], r[k]));
    if (Dot(toCentre, edge) < 0.0f) edge = Negate(edge);
    patch.edgeNormals[k] = edge;
  }
}

bool SegmentBlocked(Vec3 d, const Patch& occluder) {
  // Where the ray from the light along d meets the occluder's plane, as a fraction of
  // d: the light's distance to the plane over the difference of both ends' distances.
  float lightSide = -occluder.lightDistance;
  float pointSide = Dot(occluder.lightNormal, d) - occluder.lightDistance;
  float t = lightSide / (lightSide - pointSide);
  if (!(t >= 0.0f && t < 1.0f)) return false;  // also when t is not a number
  for (int k = 0; k < occluder.cornerCount; ++k) {
    if (Dot(d, occluder.edgeNormals[k]) < 0.0f) return false;
  }
  return true;
}

void TransferLight(std::int32_t lightIndex, BakeScene& scene, ShadowCulling culling) {
  const BakeLight& light = scene.lights[static_cast<std::size_t>(lightIndex)];
  const Colour& colour = light.colour;
  if (colour.red + colour.green + colour.blue < 0.05) return;
  // A light with neither term has no intensity to give.
  if ((light.kindBits & (kDirectedTerm | kPointTerm)) == 0) return;

  if (culling == ShadowCulling::kOff) {
    TransferByTestingEveryPatch(light, scene.patches);
  } else {
    TransferThroughTree(light, scene);
  }
}
