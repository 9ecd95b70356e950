// Bounced light: the steps after the direct light, and the plain search that takes
// every pair of lumels.

#include "baker/lighting/bounce/bounce.h"

#include <algorithm>
#include <cstddef>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/bounce/bounce_clusters.h"
#include "baker/lighting/bounce/bounce_kernel.h"
#include "baker/lighting/light_transfer.h"
#include "baker/lighting/parallel_for.h"

namespace baker {

namespace {

// An emitting lumel: where it is, what it gives, and every patch prepared for it.
struct PairEmitter {
  std::size_t patch = 0;
  Vec3 position;
  Vec3 normal;
  double weight = 0.0;
  Colour light;
  std::size_t firstShape = 0;
};

// Emitters whose prepared patches are kept at once: a bound on the memory they take.
constexpr std::size_t kPreparedShapes = 1 << 16;

// Every receiving lumel with every emitting lumel of another patch, emitters in patch
// and grid order; the shadow test against every patch but the two, with the planes
// prepared for the emitting lumel. Emitters go in batches whose prepared patches fit
// kPreparedShapes, each batch's receivers shared out over the cores; every lumel's
// sum takes the emitters in the same order either way.
void StepByEveryPair(const BakeScene& scene, const BounceSamples& samples,
                     const LumelLight& emitted, LumelLight& received,
                     const BounceProgress& progress, int step) {
  const PatchArray& patches = scene.patches;
  std::vector<PairEmitter> emitters;
  for (std::size_t e = 0; e < patches.size(); ++e) {
    for (std::size_t l = samples.first[e]; l < samples.first[e + 1]; ++l) {
      const Colour& b = emitted[l];
      const double w = samples.weight[l];
      if (w == 0.0 || (b.red == 0.0f && b.green == 0.0f && b.blue == 0.0f)) continue;
      emitters.push_back({e, samples.Position(e, l), samples.LumelOf(e, l).normal, w, b, 0});
    }
  }
  const std::size_t perBatch =
      std::max<std::size_t>(1, kPreparedShapes / std::max<std::size_t>(1, patches.size()));
  std::vector<double> sums(3 * received.size(), 0.0);
  std::vector<ShadowPlanes> shapes;
  for (std::size_t batch = 0; batch < emitters.size(); batch += perBatch) {
    if (progress) progress(step, static_cast<std::uint32_t>(100 * batch / emitters.size()));
    const std::size_t last = std::min(emitters.size(), batch + perBatch);
    shapes.clear();
    for (std::size_t i = batch; i < last; ++i) {
      emitters[i].firstShape = shapes.size();
      for (const Patch& patch : patches)
        shapes.push_back(ShadowPlanesOf(patch, emitters[i].position));
    }
    ParallelFor(patches.size(), 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t r = begin; r < end; ++r) {
        const bool takesShadows = (patches[r].faceFlags & kNoShadowsFlag) == 0;
        for (std::size_t m = samples.first[r]; m < samples.first[r + 1]; ++m) {
          const Vec3 xR = samples.Position(r, m);
          const Vec3 nR = samples.LumelOf(r, m).normal;
          for (std::size_t i = batch; i < last; ++i) {
            const PairEmitter& emitter = emitters[i];
            if (emitter.patch == r) continue;
            const double factor =
                BounceFactor(xR, nR, emitter.position, emitter.normal, emitter.weight);
            if (factor == 0.0) continue;
            if (takesShadows) {
              const Vec3 d = Sub(xR, emitter.position);
              const ShadowPlanes* prepared = &shapes[emitter.firstShape];
              bool blocked = false;
              for (std::size_t o = 0; o < patches.size() && !blocked; ++o) {
                blocked = o != r && o != emitter.patch && SegmentBlocked(d, prepared[o]);
              }
              if (blocked) continue;
            }
            sums[3 * m] += emitter.light.red * factor;
            sums[3 * m + 1] += emitter.light.green * factor;
            sums[3 * m + 2] += emitter.light.blue * factor;
          }
        }
      }
    });
  }
  for (std::size_t m = 0; m < received.size(); ++m) {
    received[m] = {static_cast<float>(sums[3 * m]), static_cast<float>(sums[3 * m + 1]),
                   static_cast<float>(sums[3 * m + 2])};
  }
}

}  // namespace

std::vector<Colour> ScaleStartingColours(PatchArray& patches, double ambient) {
  std::vector<Colour> starts(patches.size());
  for (std::size_t p = 0; p < patches.size(); ++p) {
    Patch& patch = patches[p];
    if (patch.lumels.empty()) continue;
    const Colour& start = patch.lumels[0].colour;
    starts[p] = {static_cast<float>(ambient * start.red), static_cast<float>(ambient * start.green),
                 static_cast<float>(ambient * start.blue)};
    for (Lumel& lumel : patch.lumels) lumel.colour = starts[p];
  }
  return starts;
}

void BounceStep(const BakeScene& scene, const BounceSamples& samples, const LumelLight& emitted,
                LumelLight& received, BounceSearch search, const BounceProgress& progress,
                int step) {
  received.assign(emitted.size(), Colour{});
  if (search == BounceSearch::kEveryPair) {
    StepByEveryPair(scene, samples, emitted, received, progress, step);
  } else {
    StepByClusters(scene, samples, emitted, received, progress, step);
  }
  if (progress) progress(step, 100);
}

void BounceLight(BakeScene& scene, const std::vector<Colour>& startColours, int bounces,
                 BounceSearch search, const BounceProgress& progress) {
  if (bounces <= 0) return;
  // The direct light is done with the boxes of its lights: their room goes to the
  // bounce.
  std::vector<LightBoxes>().swap(scene.boxes);
  PatchArray& patches = scene.patches;
  const BounceSamples samples = MakeBounceSamples(patches);
  // E(k - 1) times the patch's reflectance: what each lumel emits.
  LumelLight emitted(samples.size());
  LumelLight received;
  // Step 0: what the lights added.
  for (std::size_t p = 0; p < patches.size(); ++p) {
    const Colour rho = Reflectance(patches[p].textureColour);
    const Colour& start = startColours[p];
    for (std::size_t l = samples.first[p]; l < samples.first[p + 1]; ++l) {
      const Colour& colour = patches[p].lumels[l - samples.first[p]].colour;
      emitted[l] = Product(
          rho, {colour.red - start.red, colour.green - start.green, colour.blue - start.blue});
    }
  }
  for (int step = 1; step <= bounces; ++step) {
    BounceStep(scene, samples, emitted, received, search, progress, step);
    for (std::size_t p = 0; p < patches.size(); ++p) {
      const Colour rho = Reflectance(patches[p].textureColour);
      for (std::size_t l = samples.first[p]; l < samples.first[p + 1]; ++l) {
        Colour& colour = patches[p].lumels[l - samples.first[p]].colour;
        const Colour& gained = received[l];
        colour = {colour.red + gained.red, colour.green + gained.green, colour.blue + gained.blue};
        emitted[l] = Product(rho, gained);
      }
    }
  }
}

}  // namespace baker
