// Direct light transfer: each light adds its light to every lumel it reaches, unless
// another patch blocks the segment between them.

#include <algorithm>
#include <cmath>
#include <utility>

// The edge planes are worked out four lanes at a time with SSE2, which every x86-64
// processor has.
#if !defined(__SSE2__)
#error "the light transfer needs SSE2"
#endif
#include <immintrin.h>

#include "baker/lighting/lighting.h"
#include "baker/lighting/lumel_lanes.h"
#include "baker/lighting/parallel_for.h"
#include "baker/lighting/shadow_search.h"

namespace baker {

namespace {

// Leaves of the patch tree per chunk handed to a core: one, as leaves differ much in
// cost and a light has only some dozens of them; handing out a chunk costs less than
// a small leaf.
constexpr std::size_t kLeafChunk = 1;

// The light of one light on the lumels of one receiving patch, which the light
// reaches (PatchInRange). blocked(d) tells whether another patch blocks the segment
// from the light to the light + d.
template <class Blocked>
void LightReceiver(const BakeLight& light, Patch& receiver, const Blocked& blocked) {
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
      // The sum is taken in double and rounded once, to the lumel's float.
      lumel.colour.red = static_cast<float>(lumel.colour.red + red);
      lumel.colour.green = static_cast<float>(lumel.colour.green + green);
      lumel.colour.blue = static_cast<float>(lumel.colour.blue + blue);
    }
  }
}

// The box of d = lumel - light over the lumels of the patches of leaf that may reach
// the shadow test: those the light reaches that take shadows and whose lumels are
// finite.
SegmentBox LeafEnds(const PatchTree& tree, const PatchTree::Node& leaf,
                    const common::LargeVector<std::uint8_t>& inRange, const PatchArray& patches,
                    Vec3 light) {
  SegmentBox ends{{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}};
  for (std::int32_t e = leaf.first; e < leaf.first + leaf.count; ++e) {
    const auto r = static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)]);
    if (inRange[r] == 0 || (patches[r].faceFlags & kNoShadowsFlag) != 0) continue;
    if (!tree.lumelBounds[r].finite) continue;
    const SegmentBox own = LumelEnds(tree.lumelBounds[r], light);
    for (int a = 0; a < 3; ++a) {
      ends.lo[a] = std::min(ends.lo[a], own.lo[a]);
      ends.hi[a] = std::max(ends.hi[a], own.hi[a]);
    }
  }
  return ends;
}

// Every other patch, in patch order, until one blocks: the plain search.
void TransferByTestingEveryPatch(const BakeLight& light, PatchArray& patches) {
  for (Patch& patch : patches) PrepareShadowPlanes(patch, light.position);
  for (std::size_t r = 0; r < patches.size(); ++r) {
    if (!PatchInRange(patches[r], light.position)) continue;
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
  PatchArray& patches = scene.patches;
  if (scene.tree.order.size() != patches.size()) scene.tree = BuildPatchTree(patches);
  const PatchTree& tree = scene.tree;
  BoxLight(light, tree, patches, scene.boxes);
  const LightBoxes& boxes = scene.boxes;
  const ShadowSearch search(tree, patches, scene.boxes);

  // The receivers of one leaf of the tree are neighbours: they share one gathering
  // of the occluders that the segments to their lumels can meet.
  ParallelFor(boxes.receivingLeaves.size(), kLeafChunk, [&](std::size_t begin, std::size_t end) {
    Candidates candidates;
    // Neighbouring lumels, also of neighbouring receivers, are often blocked by the
    // same patches: the last two found are asked first, the latest first. Any other
    // patch that blocks a segment decides it, whichever it is; a receiver never asks
    // itself.
    std::int32_t recentBlockers[2] = {-1, -1};
    for (std::size_t i = begin; i < end; ++i) {
      const PatchTree::Node& leaf = tree.nodes[static_cast<std::size_t>(boxes.receivingLeaves[i])];
      bool gathered = false;
      // The lumels of the leaf's receivers lie anywhere in memory: they are asked for
      // at once, so that the waits overlap.
      for (std::int32_t e = leaf.first; e < leaf.first + leaf.count; ++e) {
        const auto r = static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)]);
        if (boxes.inRange[r] == 0) continue;
        const auto* lumels = reinterpret_cast<const char*>(patches[r].lumels.begin());
        const auto* last = reinterpret_cast<const char*>(patches[r].lumels.end());
        for (; lumels < last; lumels += 64) __builtin_prefetch(lumels);
      }
      for (std::int32_t e = leaf.first; e < leaf.first + leaf.count; ++e) {
        const auto r = static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)]);
        if (boxes.inRange[r] == 0) continue;
        // Lumels that are not finite are searched one by one.
        const bool perLumel = !tree.lumelBounds[r].finite;
        // asked: patches already found not to block this segment (or nullptr).
        const auto blockedAfter = [&](Vec3 d, const Patch* const(&asked)[2]) {
          for (int k = 0; k < 2; ++k) {
            const std::int32_t recent = recentBlockers[k];
            if (recent < 0 || static_cast<std::size_t>(recent) == r) continue;
            const Patch& occluder = patches[static_cast<std::size_t>(recent)];
            if (&occluder != asked[0] && &occluder != asked[1] && SegmentBlocked(d, occluder)) {
              std::swap(recentBlockers[0], recentBlockers[k]);
              return true;
            }
          }
          if (perLumel) return search.Blocked(d, r);
          if (!gathered) {
            search.Gather(LeafEnds(tree, leaf, boxes.inRange, patches, light.position), candidates);
            gathered = true;
          }
          std::int32_t blocker = search.BlockerAmong(d, candidates, r);
          if (blocker >= 0) recentBlockers[1] = std::exchange(recentBlockers[0], blocker);
          return blocker >= 0;
        };
        if (!tree.lumelBounds[r].planeNormals) {
          LightReceiver(light, patches[r], [&](Vec3 d) {
            return blockedAfter(d, {nullptr, nullptr});
          });
          continue;
        }
        const auto likely = [&](int k) -> const Patch* {
          const std::int32_t recent = recentBlockers[k];
          if (recent < 0 || static_cast<std::size_t>(recent) == r) return nullptr;
          return &patches[static_cast<std::size_t>(recent)];
        };
        LightReceiverInLanes(light, patches[r], patches[r].planeNormal, likely, blockedAfter);
      }
    }
  });
  // Patches with a corner that is not finite, which the walk of the tree does not
  // reach.
  ParallelFor(boxes.lonelyReceivers.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const auto r = static_cast<std::size_t>(boxes.lonelyReceivers[i]);
      LightReceiver(light, patches[r], [&](Vec3 d) { return search.Blocked(d, r); });
    }
  });
}

}  // namespace

bool PatchInRange(const Patch& patch, Vec3 light) {
  for (int c = 0; c < patch.cornerCount; ++c) {
    Vec3 d = Sub(patch.corners[c], light);
    if (Dot(d, d) <= kRangeSquared) return true;
  }
  Vec3 d = Sub(patch.centre, light);
  return Dot(d, d) <= kRangeSquared;
}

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

// The edges side by side, one per lane of four: each lane takes the same steps, each
// rounded as the scalar steps would be (no lane's result depends on another's).
void PrepareShadowEdges(Patch& patch, Vec3 lightPosition) {
  const int count = patch.cornerCount;
  // Corner k relative to the light in lane k, and corner k + 1 (corner 0 after the
  // last); lanes beyond the corners are zero. Built in registers: lanes stored one
  // by one and loaded four at a time would wait for the stores.
  const __m128 light = _mm_setr_ps(lightPosition.x, lightPosition.y, lightPosition.z, 0.0f);
  __m128 corner[4];
  for (int k = 0; k < 4; ++k) {
    const Vec3& c = patch.corners[k];
    corner[k] = k < count ? _mm_sub_ps(_mm_setr_ps(c.x, c.y, c.z, 0.0f), light) : _mm_setzero_ps();
  }
  _MM_TRANSPOSE4_PS(corner[0], corner[1], corner[2], corner[3]);
  const __m128 bx = corner[0], by = corner[1], bz = corner[2];
  // Lanes 1, 2, 3, 0 for four corners; 1, 2, 0 and the zero lane for three (a patch
  // has three or four).
  const auto next = [count](__m128 lanes) {
    return count == 4 ? _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(0, 3, 2, 1))
                      : _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(3, 0, 2, 1));
  };
  const __m128 ax = next(bx), ay = next(by), az = next(bz);
  // e = r(k + 1) x r(k), divided by its length (zero for length 0).
  const __m128 cx = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
  const __m128 cy = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
  const __m128 cz = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
  const __m128 length = _mm_sqrt_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, cx), _mm_mul_ps(cy, cy)), _mm_mul_ps(cz, cz)));
  const __m128 nonZero = _mm_cmpneq_ps(length, _mm_setzero_ps());
  __m128 ex = _mm_and_ps(nonZero, _mm_div_ps(cx, length));
  __m128 ey = _mm_and_ps(nonZero, _mm_div_ps(cy, length));
  __m128 ez = _mm_and_ps(nonZero, _mm_div_ps(cz, length));
  // Facing the centre: negated where (centre - light).e < 0.
  const Vec3 toCentre = Sub(patch.centre, lightPosition);
  const __m128 facing = _mm_add_ps(
      _mm_add_ps(_mm_mul_ps(_mm_set1_ps(toCentre.x), ex), _mm_mul_ps(_mm_set1_ps(toCentre.y), ey)),
      _mm_mul_ps(_mm_set1_ps(toCentre.z), ez));
  const __m128 flip = _mm_and_ps(_mm_cmplt_ps(facing, _mm_setzero_ps()), _mm_set1_ps(-0.0f));
  ex = _mm_xor_ps(ex, flip);
  ey = _mm_xor_ps(ey, flip);
  ez = _mm_xor_ps(ez, flip);
  alignas(16) float edge[3][4];
  _mm_store_ps(edge[0], ex);
  _mm_store_ps(edge[1], ey);
  _mm_store_ps(edge[2], ez);
  for (int k = 0; k < count; ++k) patch.edgeNormals[k] = {edge[0][k], edge[1][k], edge[2][k]};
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

}  // namespace baker
