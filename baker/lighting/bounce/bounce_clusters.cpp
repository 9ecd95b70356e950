// Bounced light through clusters: a patch far from a receiver gives its light as
// one point at the centre of its light, a tile of its grid likewise, and only near
// lumels go one by one. The shadow test asks only the patches that can stand
// between a receiving and an emitting patch.

#include "baker/lighting/bounce/bounce_clusters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/bounce/bounce_kernel.h"
#include "baker/lighting/bounce/occluder_lanes.h"
#include "baker/lighting/bounce/pair_occluders.h"
#include "baker/lighting/parallel_for.h"
#include "baker/lighting/sub_samples.h"

namespace baker {

namespace {

// Light of some emitting lumels of one patch, taken as one point.
struct Cluster {
  double power[3] = {0.0, 0.0, 0.0};  // sum of B w
  double meanWeight = 0.0;            // of the lumels that emit
  Vec3 centre;                        // of their light
  double radius = 0.0;                // from centre to the farthest of them
  // The emitting lumels at its four extremes (least and most i + j and i - j), as
  // samples: the shadow test asks the segments from them and from the centre, and the
  // cluster gives the share of them that is not blocked.
  std::size_t probes[4] = {0, 0, 0, 0};
  int probeCount = 0;
};

struct Tile {
  Cluster cluster;
  std::int32_t columns[2] = {0, 0};  // first, one past the last
  std::int32_t rows[2] = {0, 0};
};

struct PatchEmitters {
  Cluster whole;
  std::size_t firstTile = 0;
  std::size_t tileCount = 0;
  bool emits = false;
};

// The cluster of the emitting lumels of patch p in columns [i0, i1), rows [j0, j1).
Cluster ClusterOf(const Patch& patch, const BounceSamples& samples, const LumelLight& emitted,
                  std::size_t p, std::int32_t i0, std::int32_t i1, std::int32_t j0,
                  std::int32_t j1) {
  Cluster cluster;
  double centre[3] = {0.0, 0.0, 0.0};
  double brightness = 0.0;
  double weights = 0.0;
  int count = 0;
  const std::size_t first = samples.first[p];
  const auto width = static_cast<std::size_t>(patch.gridWidth);
  for (std::int32_t j = j0; j < j1; ++j) {
    for (std::int32_t i = i0; i < i1; ++i) {
      const std::size_t l =
          first + static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i);
      const double w = samples.weight[l];
      const Colour& b = emitted[l];
      const double light = w * (static_cast<double>(b.red) + b.green + b.blue);
      if (!(light > 0.0)) continue;
      cluster.power[0] += b.red * w;
      cluster.power[1] += b.green * w;
      cluster.power[2] += b.blue * w;
      const Vec3 x = samples.Position(p, l);
      centre[0] += light * x.x;
      centre[1] += light * x.y;
      centre[2] += light * x.z;
      brightness += light;
      weights += w;
      ++count;
    }
  }
  if (count == 0) return cluster;
  cluster.meanWeight = weights / count;
  cluster.centre = {static_cast<float>(centre[0] / brightness),
                    static_cast<float>(centre[1] / brightness),
                    static_cast<float>(centre[2] / brightness)};
  // The radius, and the emitting lumels at the four extremes.
  std::int32_t extremes[4] = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  std::size_t chosen[4] = {0, 0, 0, 0};
  for (std::int32_t j = j0; j < j1; ++j) {
    for (std::int32_t i = i0; i < i1; ++i) {
      const std::size_t l =
          first + static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i);
      const Colour& b = emitted[l];
      if (!(samples.weight[l] * (static_cast<double>(b.red) + b.green + b.blue) > 0.0)) continue;
      const Vec3 d = Sub(samples.Position(p, l), cluster.centre);
      cluster.radius = std::max(cluster.radius, std::sqrt(static_cast<double>(d.x) * d.x +
                                                          static_cast<double>(d.y) * d.y +
                                                          static_cast<double>(d.z) * d.z));
      const std::int32_t keys[4] = {i + j, i + j, i - j, i - j};
      for (int k = 0; k < 4; ++k) {
        const bool better = k % 2 == 0 ? keys[k] < extremes[k] : keys[k] > extremes[k];
        if (better) {
          extremes[k] = keys[k];
          chosen[k] = l;
        }
      }
    }
  }
  for (int k = 0; k < 4; ++k) {
    bool repeated = false;
    for (int earlier = 0; earlier < k; ++earlier) repeated |= chosen[earlier] == chosen[k];
    if (!repeated) cluster.probes[cluster.probeCount++] = chosen[k];
  }
  return cluster;
}

bool Emits(const Cluster& cluster) {
  return cluster.power[0] + cluster.power[1] + cluster.power[2] > 0.0;
}

double SquaredDistance(Vec3 a, Vec3 b) {
  const double x = static_cast<double>(a.x) - b.x;
  const double y = static_cast<double>(a.y) - b.y;
  const double z = static_cast<double>(a.z) - b.z;
  return x * x + y * y + z * z;
}

// What every thread keeps from receiver to receiver.
struct Scratch {
  std::vector<std::pair<std::int32_t, std::int32_t>> emitters;  // leaf of the tree, patch
  std::vector<std::int32_t> group;  // occluders of the emitters of one leaf
  std::vector<OccluderShape> groupShapes;
  OccluderSet leaf;  // of group
  std::vector<std::int32_t> occluders;
  std::vector<OccluderShape> shapes;  // of occluders
  std::vector<OccluderShape> kept;
  OccluderSet pair;
  // For one block of receiving lumels: the occluders towards the whole emitter, and
  // towards each of its tiles, found when first asked for.
  OccluderSet towardsWhole;
  bool wholeReady = false;
  std::vector<OccluderSet> towardsTile;
  std::vector<std::uint8_t> tileReady;
  std::vector<double> sums;
};

// Receiving lumels are taken in blocks of this many a side, each block with the
// occluders that may stand between it and the emitting patch or tile.
constexpr std::int32_t kReceiverBlock = 4;

struct Emission {
  std::vector<PatchEmitters> patches;
  std::vector<Tile> tiles;
  PatchShapes shapes;
};

// Whether a lumel of the tile at column i0, row j0 of patch p emits (as ClusterOf
// counts it).
bool TileEmits(const Patch& patch, const BounceSamples& samples, const LumelLight& emitted,
               std::size_t p, std::int32_t i0, std::int32_t j0) {
  const std::size_t first = samples.first[p];
  const auto width = static_cast<std::size_t>(patch.gridWidth);
  for (std::int32_t j = j0; j < std::min(j0 + kClusterTile, patch.gridHeight); ++j) {
    for (std::int32_t i = i0; i < std::min(i0 + kClusterTile, patch.gridWidth); ++i) {
      const std::size_t l =
          first + static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i);
      const Colour& b = emitted[l];
      if (samples.weight[l] * (static_cast<double>(b.red) + b.green + b.blue) > 0.0) return true;
    }
  }
  return false;
}

Emission MakeEmission(const PatchArray& patches, const BounceSamples& samples,
                      const LumelLight& emitted) {
  Emission emission;
  emission.patches.resize(patches.size());
  emission.shapes = MakePatchShapes(patches, samples);
  // The whole of each patch and how many of its tiles emit; then the tiles, each
  // patch's in one run, built in their places.
  ParallelFor(patches.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      const Patch& patch = patches[p];
      if (samples.first[p] == samples.first[p + 1]) continue;
      PatchEmitters& own = emission.patches[p];
      own.whole = ClusterOf(patch, samples, emitted, p, 0, patch.gridWidth, 0, patch.gridHeight);
      own.emits = Emits(own.whole);
      if (!own.emits) continue;
      for (std::int32_t j = 0; j < patch.gridHeight; j += kClusterTile) {
        for (std::int32_t i = 0; i < patch.gridWidth; i += kClusterTile) {
          if (TileEmits(patch, samples, emitted, p, i, j)) ++own.tileCount;
        }
      }
    }
  });
  std::size_t tiles = 0;
  for (PatchEmitters& own : emission.patches) {
    own.firstTile = tiles;
    tiles += own.tileCount;
  }
  emission.tiles.resize(tiles);
  ParallelFor(patches.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      const Patch& patch = patches[p];
      const PatchEmitters& own = emission.patches[p];
      std::size_t next = own.firstTile;
      for (std::int32_t j = 0; j < patch.gridHeight && own.tileCount > 0; j += kClusterTile) {
        for (std::int32_t i = 0; i < patch.gridWidth; i += kClusterTile) {
          if (!TileEmits(patch, samples, emitted, p, i, j)) continue;
          Tile& tile = emission.tiles[next++];
          tile.columns[0] = i;
          tile.columns[1] = std::min(i + kClusterTile, patch.gridWidth);
          tile.rows[0] = j;
          tile.rows[1] = std::min(j + kClusterTile, patch.gridHeight);
          tile.cluster = ClusterOf(patch, samples, emitted, p, tile.columns[0], tile.columns[1],
                                   tile.rows[0], tile.rows[1]);
        }
      }
    }
  });
  return emission;
}

// One receiving patch and one emitting patch that may see each other.
struct PairView {
  const BakeScene& scene;
  const BounceSamples& samples;
  const LumelLight& emitted;
  const Emission& emission;
  std::size_t r;  // the receiver
  std::size_t p;  // the emitter
  bool shadowed;  // scratch.occluders may stand between them
};

bool Open(OccluderSet& set, Vec3 from, Vec3 to) {
  const float x[3] = {from.x, from.y, from.z};
  const float y[3] = {to.x, to.y, to.z};
  return set.Open(x, y);
}

// Adds what pair.r receives from pair.p to scratch.sums, lumel by lumel: the
// receiving lumels go in blocks, the emitting ones in clusters.
void AddPairLight(const PairView& pair, Scratch& scratch) {
  const BounceSamples& samples = pair.samples;
  const LumelLight& emitted = pair.emitted;
  const Emission& emission = pair.emission;
  const std::size_t r = pair.r;
  const std::size_t p = pair.p;
  const bool shadowed = pair.shadowed;
  const Patch& receiver = pair.scene.patches[r];
  const Patch& emitter = pair.scene.patches[p];
  const Vec3 nR = receiver.planeNormal;
  const Vec3 nL = emitter.planeNormal;
  const std::size_t first = samples.first[r];
  const auto width = static_cast<std::size_t>(receiver.gridWidth);
  const PatchEmitters& own = emission.patches[p];
  const std::size_t emitterFirst = samples.first[p];
  const auto emitterWidth = static_cast<std::size_t>(emitter.gridWidth);
  scratch.towardsTile.resize(std::max(scratch.towardsTile.size(), own.tileCount));
  Box block;
  // The occluders between the block and the whole emitter, or tile t of it.
  const auto towardsWhole = [&]() -> OccluderSet& {
    if (!scratch.wholeReady) {
      NarrowOccluders(pair.scene.tree, scratch.occluders, scratch.shapes, block,
                      emission.shapes.boxes[p], scratch.kept);
      scratch.towardsWhole.Fill(scratch.kept);
      scratch.wholeReady = true;
    }
    return scratch.towardsWhole;
  };
  const auto towardsTile = [&](std::size_t t) -> OccluderSet& {
    const std::size_t slot = t - own.firstTile;
    if (scratch.tileReady[slot] == 0) {
      const Tile& tile = emission.tiles[t];
      Box tileBox;
      for (std::int32_t j = tile.rows[0]; j < tile.rows[1]; ++j) {
        for (std::int32_t i = tile.columns[0]; i < tile.columns[1]; ++i) {
          tileBox.Add(samples.Position(p, emitterFirst +
                                              static_cast<std::size_t>(j) * emitterWidth +
                                              static_cast<std::size_t>(i)));
        }
      }
      NarrowOccluders(pair.scene.tree, scratch.occluders, scratch.shapes, block, tileBox,
                      scratch.kept);
      scratch.towardsTile[slot].Fill(scratch.kept);
      scratch.tileReady[slot] = 1;
    }
    return scratch.towardsTile[slot];
  };
  const auto addCluster = [&](double* sum, const Cluster& cluster, Vec3 xR, const auto& occluders) {
    double factor =
        BounceFactor(xR, nR, cluster.centre, nL, cluster.meanWeight) / cluster.meanWeight;
    if (factor == 0.0) return;
    if (shadowed) {
      OccluderSet& set = occluders();
      if (!set.Empty()) {
        int seen = Open(set, cluster.centre, xR) ? 1 : 0;
        for (int q = 0; q < cluster.probeCount; ++q) {
          seen += Open(set, samples.Position(p, cluster.probes[q]), xR) ? 1 : 0;
        }
        if (seen == 0) return;
        factor *= seen / (1.0 + cluster.probeCount);
      }
    }
    for (int c = 0; c < 3; ++c) sum[c] += cluster.power[c] * factor;
  };
  const auto farEnough = [shadowed](const Cluster& cluster, double d2) {
    const double r2 = cluster.radius * cluster.radius;
    if (d2 <= kClusterOpening * kClusterOpening * r2) return false;
    const double light =
        std::max({cluster.power[0], cluster.power[1], cluster.power[2]}) / (std::numbers::pi * d2);
    if (shadowed) return light < kShadowedLight;
    return light * r2 / d2 < kClusterError;
  };
  for (std::int32_t j0 = 0; j0 < receiver.gridHeight; j0 += kReceiverBlock) {
    for (std::int32_t i0 = 0; i0 < receiver.gridWidth; i0 += kReceiverBlock) {
      const std::int32_t j1 = std::min(j0 + kReceiverBlock, receiver.gridHeight);
      const std::int32_t i1 = std::min(i0 + kReceiverBlock, receiver.gridWidth);
      if (shadowed) {
        block = Box{};
        for (std::int32_t j = j0; j < j1; ++j) {
          for (std::int32_t i = i0; i < i1; ++i) {
            block.Add(samples.Position(
                r, first + static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i)));
          }
        }
        scratch.wholeReady = false;
        scratch.tileReady.assign(own.tileCount, 0);
      }
      for (std::int32_t j = j0; j < j1; ++j) {
        for (std::int32_t i = i0; i < i1; ++i) {
          const std::size_t m = static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i);
          const Vec3 xR = samples.Position(r, first + m);
          double* sum = &scratch.sums[3 * m];
          if (farEnough(own.whole, SquaredDistance(xR, own.whole.centre))) {
            addCluster(sum, own.whole, xR, towardsWhole);
            continue;
          }
          for (std::size_t t = own.firstTile; t < own.firstTile + own.tileCount; ++t) {
            const Tile& tile = emission.tiles[t];
            const Cluster& cluster = tile.cluster;
            const auto occluders = [&]() -> OccluderSet& { return towardsTile(t); };
            if (farEnough(cluster, SquaredDistance(xR, cluster.centre))) {
              addCluster(sum, cluster, xR, occluders);
              continue;
            }
            for (std::int32_t v = tile.rows[0]; v < tile.rows[1]; ++v) {
              for (std::int32_t u = tile.columns[0]; u < tile.columns[1]; ++u) {
                const std::size_t l = emitterFirst + static_cast<std::size_t>(v) * emitterWidth +
                                      static_cast<std::size_t>(u);
                const Colour& b = emitted[l];
                const double w = samples.weight[l];
                if (w == 0.0 || (b.red == 0.0f && b.green == 0.0f && b.blue == 0.0f)) continue;
                const Vec3 xL = samples.Position(p, l);
                const double factor = BounceFactor(xR, nR, xL, nL, w);
                if (factor == 0.0) continue;
                if (shadowed && !Open(occluders(), xL, xR)) continue;
                sum[0] += b.red * factor;
                sum[1] += b.green * factor;
                sum[2] += b.blue * factor;
              }
            }
          }
        }
      }
    }
  }
}

// The light patch r receives from every other patch, into scratch.sums by lumel.
void Receive(const BakeScene& scene, const BounceSamples& samples, const LumelLight& emitted,
             const Emission& emission, std::size_t r, Scratch& scratch) {
  const PatchArray& patches = scene.patches;
  const Patch& receiver = patches[r];
  const std::size_t first = samples.first[r];
  const std::size_t count = samples.first[r + 1] - first;
  scratch.sums.assign(3 * count, 0.0);
  if (count == 0 || emission.shapes.boxes[r].Empty()) return;
  const Vec3 nR = receiver.planeNormal;
  const bool takesShadows = (receiver.faceFlags & kNoShadowsFlag) == 0;

  scratch.emitters.clear();
  // Nodes wholly behind the receiver hold no emitter it can see.
  const auto inFrontOfReceiver = [&](const float* lo, const float* hi) {
    return BoxReachesBelow(lo, hi, nR, receiver.corners[0]);
  };
  ForEachPatchNear(scene.tree, emission.shapes.boxes[r],
                   std::sqrt(static_cast<double>(kRangeSquared)) + 1.0, inFrontOfReceiver,
                   [&](std::int32_t e, std::int32_t leaf) {
                     const auto p = static_cast<std::size_t>(e);
                     if (p == r || !emission.patches[p].emits) return;
                     // Light leaves an emitter on the side its normal points away
                     // from, and reaches a receiver from that side of it.
                     if (!ReachesBelow(patches[p], nR, receiver.corners[0])) return;
                     if (!ReachesBelow(receiver, patches[p].planeNormal, patches[p].corners[0])) {
                       return;
                     }
                     scratch.emitters.emplace_back(leaf, e);
                   });
  std::sort(scratch.emitters.begin(), scratch.emitters.end());

  const Vec3* receiverProbes = emission.shapes.probes[r].points;
  const int receiverProbeCount = emission.shapes.probes[r].count;
  // The emitters leaf by leaf: the occluders between the receiver and a leaf's
  // emitters are gathered once, and each emitter takes its own from them.
  for (std::size_t k = 0; k < scratch.emitters.size(); ++k) {
    const std::int32_t leaf = scratch.emitters[k].first;
    const auto p = static_cast<std::size_t>(scratch.emitters[k].second);
    if (takesShadows && (k == 0 || scratch.emitters[k - 1].first != leaf)) {
      Box leafBox;
      for (std::size_t m = k; m < scratch.emitters.size() && scratch.emitters[m].first == leaf;
           ++m) {
        const Box& box =
            emission.shapes.boxes[static_cast<std::size_t>(scratch.emitters[m].second)];
        for (int a = 0; a < 3; ++a) {
          leafBox.lo[a] = std::min(leafBox.lo[a], box.lo[a]);
          leafBox.hi[a] = std::max(leafBox.hi[a], box.hi[a]);
        }
      }
      GatherGroupOccluders(scene.tree, patches, emission.shapes, r, leafBox, scratch.group);
      scratch.groupShapes.clear();
      for (const std::int32_t o : scratch.group) {
        scratch.groupShapes.push_back(
            ShapeOf(emission.shapes.occluders[static_cast<std::size_t>(o)]));
      }
      scratch.leaf.Fill(scratch.groupShapes);
    }
    const Patch& emitter = patches[p];
    const Vec3 nL = emitter.planeNormal;
    const Vec3* emitterProbes = emission.shapes.probes[p].points;
    const int emitterProbeCount = emission.shapes.probes[p].count;
    // Whether every probe of the receiver is blocked from every probe of the emitter.
    const auto hidden = [&](OccluderSet& set, std::size_t skip) {
      for (int a = 0; a < receiverProbeCount; ++a) {
        const float y[3] = {receiverProbes[a].x, receiverProbes[a].y, receiverProbes[a].z};
        for (int b = 0; b < emitterProbeCount; ++b) {
          const float x[3] = {emitterProbes[b].x, emitterProbes[b].y, emitterProbes[b].z};
          if (set.Open(x, y, skip)) return false;
        }
      }
      return true;
    };
    // The leaf's occluders hold the pair's. Those the pair leaves out cannot meet a
    // segment between the two, but for the emitter itself and those behind its
    // plane, which only a segment that passes behind it can meet: a pair whose
    // receiving probes lie in front of the emitter and that the leaf's occluders hide
    // is hidden, and its own occluders need not be found.
    const auto inFront = [&]() {
      for (int a = 0; a < receiverProbeCount; ++a) {
        if (!(Above(receiverProbes[a], nL, emitter.corners[0]) < -kPlaneSlack)) return false;
      }
      return true;
    };
    if (takesShadows && !scratch.leaf.Empty() && inFront()) {
      const auto self =
          std::find(scratch.group.begin(), scratch.group.end(), static_cast<std::int32_t>(p));
      const std::size_t skip = self == scratch.group.end()
                                   ? SIZE_MAX
                                   : static_cast<std::size_t>(self - scratch.group.begin());
      if (hidden(scratch.leaf, skip)) continue;
    }
    scratch.occluders.clear();
    if (takesShadows) {
      PairOccluders(scene.tree, patches, emission.shapes, r, p, scratch.group, scratch.occluders);
    }
    // The pair's occluders come from the group, in its order: their shapes are there.
    scratch.shapes.clear();
    std::size_t g = 0;
    for (const std::int32_t o : scratch.occluders) {
      while (scratch.group[g] != o) ++g;
      scratch.shapes.push_back(scratch.groupShapes[g]);
    }
    scratch.pair.Fill(scratch.shapes);
    const bool shadowed = !scratch.pair.Empty();
    // A pair whose probes are all blocked from each other is taken as wholly hidden.
    if (shadowed && hidden(scratch.pair, SIZE_MAX)) continue;
    AddPairLight({scene, samples, emitted, emission, r, p, shadowed}, scratch);
  }
}

}  // namespace

void StepByClusters(const BakeScene& scene, const BounceSamples& samples, const LumelLight& emitted,
                    LumelLight& received, const BounceProgress& progress, int step) {
  const PatchArray& patches = scene.patches;
  const Emission emission = MakeEmission(patches, samples, emitted);
  // The receivers in parts, so that the progress line moves as they are done.
  constexpr std::size_t kParts = 20;
  const std::size_t partSize = std::max<std::size_t>(1, (patches.size() + kParts - 1) / kParts);
  for (std::size_t part = 0; part * partSize < patches.size(); ++part) {
    if (progress)
      progress(step, static_cast<std::uint32_t>(100 * part * partSize / patches.size()));
    const std::size_t base = part * partSize;
    const std::size_t size = std::min(partSize, patches.size() - base);
    ParallelFor(size, 1, [&](std::size_t begin, std::size_t end) {
      Scratch scratch;
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t r = base + i;
        Receive(scene, samples, emitted, emission, r, scratch);
        const std::size_t first = samples.first[r];
        for (std::size_t m = 0; m < samples.first[r + 1] - first; ++m) {
          received[first + m] = {static_cast<float>(scratch.sums[3 * m]),
                                 static_cast<float>(scratch.sums[3 * m + 1]),
                                 static_cast<float>(scratch.sums[3 * m + 2])};
        }
      }
    });
  }
}

}  // namespace baker
