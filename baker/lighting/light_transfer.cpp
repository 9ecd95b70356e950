// Direct light transfer: each light adds its light to every lumel it reaches, unless
// another patch blocks the segment between them.

#include <cmath>

#include "baker/lighting/lighting.h"
#include "baker/lighting/shadow_culling.h"

namespace {

constexpr float kRangeSquared = 360000.0f;  // 600 world units

bool PatchInRange(const Patch& patch, Vec3 light) {
  for (int c = 0; c < patch.cornerCount; ++c) {
    Vec3 d = Sub(patch.corners[c], light);
    if (Dot(d, d) <= kRangeSquared) return true;
  }
  Vec3 d = Sub(patch.centre, light);
  return Dot(d, d) <= kRangeSquared;
}

}  // namespace

void PrepareShadowPlanes(Patch& patch, Vec3 lightPosition) {
  Vec3 r[4];
  for (int k = 0; k < patch.cornerCount; ++k) r[k] = Sub(patch.corners[k], lightPosition);

  Vec3 normal = DivideByLength(Cross(Sub(r[2], r[0]), Sub(r[1], r[0])));
  float distance = Dot(normal, r[0]);
  if (distance > 0.0f) {
    normal = Negate(normal);
    distance = -distance;
  }
  patch.lightNormal = normal;
  patch.lightDistance = distance;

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

  std::vector<Patch>& patches = scene.patches;
  for (Patch& patch : patches) PrepareShadowPlanes(patch, light.position);

  OccluderCulling occluders(patches, light.position, culling);
  for (std::size_t r = 0; r < patches.size(); ++r) {
    Patch& receiver = patches[r];
    if (!PatchInRange(receiver, light.position)) continue;
    const bool takesShadows = (receiver.faceFlags & kNoShadowsFlag) == 0;
    // Gathered when the first lumel of the patch reaches the shadow test.
    const std::vector<std::size_t>* candidates = nullptr;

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
      if (candidates == nullptr) {
        candidates = takesShadows ? &occluders.ForReceiver(r) : &occluders.None();
      }
      for (std::size_t o : *candidates) {
        if (SegmentBlocked(d, patches[o])) {
          lumel.lit = 0;
          break;
        }
      }
      if (lumel.lit == 1) {
        lumel.colour.red += red;
        lumel.colour.green += green;
        lumel.colour.blue += blue;
      }
    }
  }
}
