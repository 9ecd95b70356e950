// Direct light transfer: each light adds its light to every lumel it reaches, unless
// another patch blocks the segment between them.

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

// The edge planes are worked out four lanes at a time with SSE2, which every x86-64
// processor has.
#if !defined(__SSE2__)
#error "the light transfer needs SSE2"
#endif
#include <immintrin.h>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "baker/lighting/parallel_for.h"
#include "baker/lighting/shadow/lumel_lanes.h"
#include "baker/lighting/shadow/shadow_search.h"
#include "baker/lighting/sub_samples.h"

namespace baker {

namespace {

// Leaves of the patch tree per chunk handed to a core: one, as leaves differ much in
// cost and a light has only some dozens of them; handing out a chunk costs less than
// a small leaf.
constexpr std::size_t kLeafChunk = 1;

// Lights transferred at once (TransferLights): their receivers are lit in one pass
// over the leaves, so that no core waits at the end of each small light. Each keeps
// its own LightBoxes meanwhile, some megabytes on a level.
constexpr std::size_t kBatchLights = 8;
// A bit of a leaf's lights (TransferThroughTree) beyond those of the batch: the leaf
// holds a lonely receiver of some light.
constexpr std::uint32_t kLonelyBit = 1u << 31;
static_assert(kBatchLights < 31);

// Sub-samples that ask the patches narrowed for them together (see
// TransferThroughTree): four lumels' of --extra 4, sixteen of --extra 2, a run of
// 64 lumels of --extra 1. Fewer narrow too often, more narrow too little.
constexpr std::size_t kNarrowedSamples = 64;

// What the light gives a sample at position with normal: skipped (out of range,
// facing away, behind a directed light), too dim (below the contribution cut), or
// bright, with d = position - light and the contribution in double.
enum class SampleLight { kSkipped, kDim, kBright };
SampleLight LightAtSample(const BakeLight& light, Vec3 position, Vec3 normal, Vec3& d,
                          double (&contribution)[3]) {
  d = Sub(position, light.position);
  float d2 = Dot(d, d);
  if (d2 > kRangeSquared) return SampleLight::kSkipped;
  float k = 1.0f / std::sqrt(d2);
  Vec3 u = Scale(d, k);

  double intensity = 0.0;
  if ((light.kindBits & kDirectedTerm) != 0) {
    float s = Dot(u, light.direction);
    if (s < 0.0f) return SampleLight::kSkipped;
    float t = Dot(u, normal);
    if (s * t <= 0.0f) return SampleLight::kSkipped;
    intensity = s * t * light.directedIntensity * k * k * kDirectedFactor;
  }
  if ((light.kindBits & kPointTerm) != 0) {
    float t = Dot(u, normal);
    if (t < 0.0f) return SampleLight::kSkipped;
    intensity = light.pointIntensity * k * k * kPointFactor;
  }
  const Colour& colour = light.colour;
  contribution[0] = intensity * colour.red * kColourFactor;
  contribution[1] = intensity * colour.green * kColourFactor;
  contribution[2] = intensity * colour.blue * kColourFactor;
  if (contribution[0] + contribution[1] + contribution[2] < kContributionCut) {
    return SampleLight::kDim;
  }
  return SampleLight::kBright;
}

// The light of one light on the lumels of one receiving patch, which the light
// reaches (PatchInRange). blocked(d) tells whether another patch blocks the segment
// from the light to the light + d.
template <class Blocked>
void LightReceiver(const BakeLight& light, Patch& receiver, const Blocked& blocked) {
  const bool takesShadows = (receiver.faceFlags & kNoShadowsFlag) == 0;
  for (Lumel& lumel : receiver.lumels) {
    Vec3 d;
    double c[3];
    const SampleLight sample = LightAtSample(light, lumel.position, lumel.normal, d, c);
    if (sample == SampleLight::kSkipped) continue;
    lumel.lit = 0;
    if (sample == SampleLight::kDim) continue;
    lumel.lit = 1;
    if (takesShadows && blocked(d)) lumel.lit = 0;
    if (lumel.lit == 1) {
      // The sum is taken in double and rounded once, to the lumel's float.
      lumel.colour.red = static_cast<float>(lumel.colour.red + c[0]);
      lumel.colour.green = static_cast<float>(lumel.colour.green + c[1]);
      lumel.colour.blue = static_cast<float>(lumel.colour.blue + c[2]);
    }
  }
}

// The same with k x k sub-samples per lumel, moved onto the face (sub_samples.h):
// each goes through the lumel's steps with its own position and the lumel's normal,
// and the lumel takes the sum of the unblocked ones, in sub-sample order, over k^2,
// once. Its lit flag: 1 when some sub-sample was lit.
template <class Blocked>
void LightReceiverWithSubSamples(const BakeLight& light, Patch& receiver, int k,
                                 const Blocked& blocked) {
  const std::size_t width = static_cast<std::size_t>(receiver.gridWidth);
  if (receiver.lumels.size() != width * static_cast<std::size_t>(receiver.gridHeight)) return;
  const bool takesShadows = (receiver.faceFlags & kNoShadowsFlag) == 0;
  const FaceFrame frame = FaceFrameOf(receiver);
  const double samples = static_cast<double>(k) * k;
  for (std::int32_t j = 0; j < receiver.gridHeight; ++j) {
    for (std::int32_t i = 0; i < receiver.gridWidth; ++i) {
      Lumel& lumel =
          receiver.lumels[static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i)];
      double sum[3] = {0.0, 0.0, 0.0};
      bool lit = false;
      for (int q = 0; q < k; ++q) {
        for (int p = 0; p < k; ++p) {
          Vec3 d;
          double c[3];
          const Vec3 at = SubSamplePosition(frame, i, j, p, q, k);
          if (LightAtSample(light, at, lumel.normal, d, c) != SampleLight::kBright) continue;
          if (takesShadows && blocked(d)) continue;
          lit = true;
          for (int channel = 0; channel < 3; ++channel) sum[channel] += c[channel];
        }
      }
      lumel.lit = lit ? 1 : 0;
      if (lit) {
        lumel.colour.red = static_cast<float>(lumel.colour.red + sum[0] / samples);
        lumel.colour.green = static_cast<float>(lumel.colour.green + sum[1] / samples);
        lumel.colour.blue = static_cast<float>(lumel.colour.blue + sum[2] / samples);
      }
    }
  }
}

// A sub-sample's position, padded so that the four-lane loop may read 16 bytes of it.
struct SamplePoint {
  Vec3 position;
  float unused = 0.0f;
};

// What one thread keeps from receiver to receiver for the sub-samples.
struct SubSampleScratch {
  std::vector<SamplePoint> points;  // lumel by lumel, each lumel's in sub-sample order
  std::vector<double> sums;         // red, green, blue by lumel
  std::vector<std::uint8_t> lit;    // by lumel
};

// LightReceiverWithSubSamples four sub-samples at a time, for a receiver whose every
// lumel has normal: the sub-samples of each lumel follow each other, so the sums
// take them in the same order. blocked(index, d, asked) as for LightSamplesInLanes,
// index counting the sub-samples lumel by lumel.
template <class Likely, class Blocked>
void LightSubSamplesInLanes(const BakeLight& light, Patch& receiver, int k, Vec3 normal,
                            const Likely& likely, const Blocked& blocked,
                            SubSampleScratch& scratch) {
  const std::size_t width = static_cast<std::size_t>(receiver.gridWidth);
  const std::size_t count = receiver.lumels.size();
  if (count != width * static_cast<std::size_t>(receiver.gridHeight)) return;
  const auto perLumel = static_cast<std::size_t>(k) * static_cast<std::size_t>(k);
  const FaceFrame frame = FaceFrameOf(receiver);
  scratch.points.resize(count * perLumel);
  SamplePoint* next = scratch.points.data();
  ForEachSubSample(frame, receiver.gridWidth, receiver.gridHeight, k,
                   [&next](Vec3 at) { (next++)->position = at; });
  scratch.sums.assign(3 * count, 0.0);
  scratch.lit.assign(count, 0);
  double* const sums = scratch.sums.data();
  std::uint8_t* const lit = scratch.lit.data();
  const bool takesShadows = (receiver.faceFlags & kNoShadowsFlag) == 0;
  LightSamplesInLanes(
      light, takesShadows, scratch.points.data(), scratch.points.size(), normal, likely, blocked,
      [&](std::size_t index, bool sampleLit, double red, double green, double blue) {
        if (!sampleLit) return;
        const std::size_t l = index / perLumel;
        lit[l] = 1;
        sums[3 * l] += red;
        sums[3 * l + 1] += green;
        sums[3 * l + 2] += blue;
      });
  const double samples = static_cast<double>(perLumel);
  for (std::size_t l = 0; l < count; ++l) {
    Lumel& lumel = receiver.lumels[l];
    lumel.lit = lit[l];
    if (lit[l] != 0) {
      lumel.colour.red = static_cast<float>(lumel.colour.red + sums[3 * l] / samples);
      lumel.colour.green = static_cast<float>(lumel.colour.green + sums[3 * l + 1] / samples);
      lumel.colour.blue = static_cast<float>(lumel.colour.blue + sums[3 * l + 2] / samples);
    }
  }
}

// The box of d = position - light over count points (rounding is monotonic, as in
// LumelEnds).
SegmentBox SampleEnds(const SamplePoint* points, std::size_t count, Vec3 light) {
  PatchTree::LumelBounds bounds{points[0].position, points[0].position, true};
  for (std::size_t i = 1; i < count; ++i) {
    const Vec3 p = points[i].position;
    bounds.lo = {std::min(bounds.lo.x, p.x), std::min(bounds.lo.y, p.y),
                 std::min(bounds.lo.z, p.z)};
    bounds.hi = {std::max(bounds.hi.x, p.x), std::max(bounds.hi.y, p.y),
                 std::max(bounds.hi.z, p.z)};
  }
  return LumelEnds(bounds, light);
}

// One receiver lit by one sample per lumel (extra kNoExtra) or by sub-samples.
template <class Blocked>
void LightReceiverAt(const BakeLight& light, Patch& receiver, int extra, const Blocked& blocked) {
  if (extra == kNoExtra) {
    LightReceiver(light, receiver, blocked);
  } else {
    LightReceiverWithSubSamples(light, receiver, extra, blocked);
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
void TransferByTestingEveryPatch(const BakeLight& light, PatchArray& patches, int extra) {
  std::vector<ShadowPlanes> planes(patches.size());
  for (std::size_t p = 0; p < patches.size(); ++p) {
    PrepareShadowPlanes(patches[p], light.position, planes[p]);
  }
  for (std::size_t r = 0; r < patches.size(); ++r) {
    if (!PatchInRange(patches[r], light.position)) continue;
    LightReceiverAt(light, patches[r], extra, [&](Vec3 d) {
      for (std::size_t o = 0; o < patches.size(); ++o) {
        if (o != r && SegmentBlocked(d, planes[o])) return true;
      }
      return false;
    });
  }
}

// What one thread keeps while it lights the receivers of a leaf.
struct LeafScratch {
  Candidates candidates;
  Candidates narrowed;
  SubSampleScratch scratch;
};

// One light on the receivers of one leaf of the tree, which BoxLight found for it.
// The receivers of a leaf are neighbours: they share one gathering of the occluders
// that the segments to their lumels can meet. Writes only the lumels of the leaf's
// patches.
void LightLeaf(const BakeLight& light, const PatchTree::Node& leaf, const ShadowSearch& search,
               const LightBoxes& boxes, const PatchTree& tree, PatchArray& patches, int extra,
               LeafScratch& leafScratch) {
  Candidates& candidates = leafScratch.candidates;
  Candidates& narrowed = leafScratch.narrowed;
  SubSampleScratch& scratch = leafScratch.scratch;
  // Neighbouring lumels, also of neighbouring receivers, are often blocked by the
  // same patches: the last two found are asked first, the latest first. Any other
  // patch that blocks a segment decides it, whichever it is; a receiver never asks
  // itself.
  std::int32_t recentBlockers[2] = {-1, -1};
  bool gathered = false;
  // The lumels of the leaf's receivers lie anywhere in memory: they are asked for at
  // once, so that the waits overlap.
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
    const auto recentBlocks = [&](Vec3 d, const ShadowPlanes* const(&asked)[2]) {
      for (int k = 0; k < 2; ++k) {
        const std::int32_t recent = recentBlockers[k];
        if (recent < 0 || static_cast<std::size_t>(recent) == r) continue;
        const ShadowPlanes& occluder = search.Planes(static_cast<std::size_t>(recent));
        if (&occluder != asked[0] && &occluder != asked[1] && SegmentBlocked(d, occluder)) {
          std::swap(recentBlockers[0], recentBlockers[k]);
          return true;
        }
      }
      return false;
    };
    const auto gatherOnce = [&] {
      if (gathered) return;
      search.Gather(LeafEnds(tree, leaf, boxes.inRange, patches, light.position), candidates);
      gathered = true;
    };
    const auto foundAmong = [&](Vec3 d, Candidates& among) {
      std::int32_t blocker = search.BlockerAmong(d, among, r);
      if (blocker >= 0) recentBlockers[1] = std::exchange(recentBlockers[0], blocker);
      return blocker >= 0;
    };
    const auto blockedAfter = [&](Vec3 d, const ShadowPlanes* const(&asked)[2]) {
      if (recentBlocks(d, asked)) return true;
      if (perLumel) return search.Blocked(d, r);
      gatherOnce();
      return foundAmong(d, candidates);
    };
    if (extra != kNoExtra && !tree.lumelBounds[r].planeNormals) {
      LightReceiverWithSubSamples(light, patches[r], extra, [&](Vec3 d) {
        return blockedAfter(d, {nullptr, nullptr});
      });
      continue;
    }
    if (!tree.lumelBounds[r].planeNormals) {
      LightReceiver(light, patches[r], [&](Vec3 d) { return blockedAfter(d, {nullptr, nullptr}); });
      continue;
    }
    const auto likely = [&](int k) -> const ShadowPlanes* {
      const std::int32_t recent = recentBlockers[k];
      if (recent < 0 || static_cast<std::size_t>(recent) == r) return nullptr;
      return &search.Planes(static_cast<std::size_t>(recent));
    };
    if (extra != kNoExtra) {
      // Sub-samples that follow each other lie close together: each run of
      // kNarrowedSamples of them asks only the gathered patches that a segment to the
      // box of their positions can meet.
      std::size_t narrowedFor = SIZE_MAX;
      const auto blockedSample = [&](std::size_t index, Vec3 d,
                                     const ShadowPlanes* const(&asked)[2]) {
        if (perLumel) return blockedAfter(d, asked);
        if (recentBlocks(d, asked)) return true;
        gatherOnce();
        const std::size_t run = index / kNarrowedSamples;
        if (run != narrowedFor) {
          const std::size_t first = run * kNarrowedSamples;
          search.Narrow(
              SampleEnds(scratch.points.data() + first,
                         std::min(kNarrowedSamples, scratch.points.size() - first), light.position),
              candidates, narrowed);
          narrowedFor = run;
        }
        return foundAmong(d, narrowed);
      };
      LightSubSamplesInLanes(light, patches[r], extra, patches[r].planeNormal, likely,
                             blockedSample, scratch);
      continue;
    }
    LightReceiverInLanes(light, patches[r], patches[r].planeNormal, likely, blockedAfter);
  }
}

// A light of a batch with the boxes BoxLight filled for it.
struct BatchLight {
  const BakeLight* light = nullptr;
  LightBoxes* boxes = nullptr;
};

// A patch with a corner that is not finite, which the walk of the tree does not
// reach, lit by light `light` of its batch; `leaf` holds the patch.
struct LonelyReceiver {
  std::int32_t leaf = 0;
  std::uint32_t light = 0;
  std::int32_t patch = 0;
};

// The leaf of the tree that holds each patch, by patch number.
std::vector<std::int32_t> LeafOfEachPatch(const PatchTree& tree, std::size_t patchCount) {
  std::vector<std::int32_t> leafOf(patchCount, 0);
  for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
    const PatchTree::Node& node = tree.nodes[n];
    for (std::int32_t e = node.first; e < node.first + node.count; ++e) {
      leafOf[static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)])] =
          static_cast<std::int32_t>(n);
    }
  }
  return leafOf;
}

// The lights of a batch (at most kBatchLights, in light order) through the patch
// tree, on every core: the lights are boxed together (BoxLights), then one
// pass over the leaves that any of them reaches lights each leaf's receivers with
// those lights, in light order. A leaf is lit by one thread, which writes only its
// patches' lumels, so every lumel takes the lights' contributions in light order.
void TransferThroughTree(const std::vector<const BakeLight*>& lights, BakeScene& scene, int extra) {
  PatchArray& patches = scene.patches;
  if (scene.tree.order.size() != patches.size()) scene.tree = BuildPatchTree(patches);
  if (extra != kNoExtra && scene.tree.subSamples != extra) {
    WidenLumelBoundsBySubSamples(patches, extra, scene.tree);
  }
  const PatchTree& tree = scene.tree;
  if (scene.boxes.size() < lights.size()) scene.boxes.resize(lights.size());
  std::vector<BatchLight> batch;
  std::vector<LightBoxes*> boxes;
  std::vector<ShadowSearch> searches;
  batch.reserve(lights.size());
  searches.reserve(lights.size());
  for (std::size_t b = 0; b < lights.size(); ++b) {
    batch.push_back({lights[b], &scene.boxes[b]});
    boxes.push_back(&scene.boxes[b]);
    searches.emplace_back(tree, patches, scene.boxes[b]);
  }
  BoxLights(lights, boxes, tree, patches);

  // The leaves to light, each once, with the lights (bits by place in the batch) for
  // which it receives.
  std::vector<std::uint32_t> lightsOfNode(tree.nodes.size(), 0);
  std::vector<std::int32_t> leaves;
  const auto take = [&](std::int32_t leaf) {
    if (lightsOfNode[static_cast<std::size_t>(leaf)] == 0) leaves.push_back(leaf);
  };
  std::vector<LonelyReceiver> lonely;
  for (std::uint32_t b = 0; b < batch.size(); ++b) {
    for (const std::int32_t leaf : batch[b].boxes->receivingLeaves) {
      take(leaf);
      lightsOfNode[static_cast<std::size_t>(leaf)] |= 1u << b;
    }
  }
  std::vector<std::int32_t> leafOf;
  for (std::uint32_t b = 0; b < batch.size(); ++b) {
    for (const std::int32_t r : batch[b].boxes->lonelyReceivers) {
      if (leafOf.empty()) leafOf = LeafOfEachPatch(tree, patches.size());
      const std::int32_t leaf = leafOf[static_cast<std::size_t>(r)];
      take(leaf);
      lightsOfNode[static_cast<std::size_t>(leaf)] |= kLonelyBit;
      lonely.push_back({leaf, b, r});
    }
  }
  // By leaf, and within a leaf in light order.
  std::stable_sort(
      lonely.begin(), lonely.end(),
      [](const LonelyReceiver& a, const LonelyReceiver& b) { return a.leaf < b.leaf; });
  // The costliest leaves first, as far as their lights and lumels tell: the last
  // leaves handed out are small, so that no core is left with a large one while the
  // others wait.
  std::vector<std::pair<std::size_t, std::int32_t>> byCost;
  byCost.reserve(leaves.size());
  for (const std::int32_t at : leaves) {
    const PatchTree::Node& leaf = tree.nodes[static_cast<std::size_t>(at)];
    std::size_t lumels = 0;
    for (std::int32_t e = leaf.first; e < leaf.first + leaf.count; ++e) {
      lumels +=
          patches[static_cast<std::size_t>(tree.order[static_cast<std::size_t>(e)])].lumels.size();
    }
    const auto reaching = static_cast<std::size_t>(
        std::popcount(lightsOfNode[static_cast<std::size_t>(at)] & ~kLonelyBit));
    byCost.push_back({reaching * lumels, at});
  }
  std::stable_sort(byCost.begin(), byCost.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < leaves.size(); ++i) leaves[i] = byCost[i].second;

  ParallelFor(leaves.size(), kLeafChunk, [&](std::size_t begin, std::size_t end) {
    LeafScratch scratch;
    for (std::size_t i = begin; i < end; ++i) {
      const std::int32_t at = leaves[i];
      const std::uint32_t receives = lightsOfNode[static_cast<std::size_t>(at)];
      const PatchTree::Node& leaf = tree.nodes[static_cast<std::size_t>(at)];
      auto lonelyHere = std::equal_range(
          lonely.begin(), lonely.end(), LonelyReceiver{at, 0, 0},
          [](const LonelyReceiver& a, const LonelyReceiver& b) { return a.leaf < b.leaf; });
      for (std::uint32_t b = 0; b < batch.size(); ++b) {
        const BakeLight& light = *batch[b].light;
        if ((receives & (1u << b)) != 0) {
          LightLeaf(light, leaf, searches[b], *batch[b].boxes, tree, patches, extra, scratch);
        }
        // A patch is lonely for a light only where the walk did not reach it.
        for (; lonelyHere.first != lonelyHere.second && lonelyHere.first->light == b;
             ++lonelyHere.first) {
          const auto r = static_cast<std::size_t>(lonelyHere.first->patch);
          const ShadowSearch& search = searches[b];
          LightReceiverAt(light, patches[r], extra, [&](Vec3 d) { return search.Blocked(d, r); });
        }
      }
    }
  });
}

// Whether the light gives any light at all.
bool LightGives(const BakeLight& light) {
  const Colour& colour = light.colour;
  if (colour.red + colour.green + colour.blue < kLightCut) return false;
  // A light with neither term has no intensity to give.
  return (light.kindBits & (kDirectedTerm | kPointTerm)) != 0;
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

void PrepareShadowPlanes(const Patch& patch, Vec3 lightPosition, ShadowPlanes& planes) {
  PrepareShadowPlane(patch, lightPosition, planes);
  PrepareShadowEdges(patch, lightPosition, planes);
}

ShadowPlanes ShadowPlanesOf(const Patch& patch, Vec3 lightPosition) {
  ShadowPlanes planes;
  PrepareShadowPlanes(patch, lightPosition, planes);
  return planes;
}

void PrepareShadowPlane(const Patch& patch, Vec3 lightPosition, ShadowPlanes& planes) {
  Vec3 r0 = Sub(patch.corners[0], lightPosition);
  Vec3 r1 = Sub(patch.corners[1], lightPosition);
  Vec3 r2 = Sub(patch.corners[2], lightPosition);
  Vec3 normal = DivideByLength(Cross(Sub(r2, r0), Sub(r1, r0)));
  float distance = Dot(normal, r0);
  if (distance > 0.0f) {
    normal = Negate(normal);
    distance = -distance;
  }
  planes.lightNormal = normal;
  planes.lightDistance = distance;
  planes.cornerCount = patch.cornerCount;
}

// The edges side by side, one per lane of four: each lane takes the same steps, each
// rounded as the scalar steps would be (no lane's result depends on another's).
void PrepareShadowEdges(const Patch& patch, Vec3 lightPosition, ShadowPlanes& planes) {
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
  for (int k = 0; k < count; ++k) planes.edgeNormals[k] = {edge[0][k], edge[1][k], edge[2][k]};
}

bool SegmentBlocked(Vec3 d, const ShadowPlanes& occluder) {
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

void TransferLight(std::int32_t lightIndex, BakeScene& scene, ShadowCulling culling, int extra) {
  const BakeLight& light = scene.lights[static_cast<std::size_t>(lightIndex)];
  if (!LightGives(light)) return;
  if (culling == ShadowCulling::kOff) {
    TransferByTestingEveryPatch(light, scene.patches, extra);
  } else {
    TransferThroughTree({&light}, scene, extra);
  }
}

void TransferLights(BakeScene& scene, ShadowCulling culling, int extra,
                    const std::function<void(std::uint32_t)>& beforeLight) {
  const auto count = static_cast<std::uint32_t>(scene.lights.size());
  std::vector<const BakeLight*> batch;
  for (std::uint32_t first = 0; first < count;) {
    const std::uint32_t end =
        culling == ShadowCulling::kOff
            ? first + 1
            : std::min(count, first + static_cast<std::uint32_t>(kBatchLights));
    batch.clear();
    for (std::uint32_t i = first; i < end; ++i) {
      beforeLight(i);
      if (LightGives(scene.lights[i])) batch.push_back(&scene.lights[i]);
    }
    if (culling == ShadowCulling::kOff) {
      if (!batch.empty()) TransferByTestingEveryPatch(*batch[0], scene.patches, extra);
    } else if (!batch.empty()) {
      TransferThroughTree(batch, scene, extra);
    }
    first = end;
  }
}

}  // namespace baker
