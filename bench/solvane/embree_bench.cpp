// A yardstick for the cores line of solvane-bench, never part of the baker: the
// shadow segments of the level map (every lumel-light pair that the bake asks its
// shadow test about: in range, facing the light, bright enough, on a face that takes
// shadows) decided by a ray tracer, Embree 3, with one occlusion ray each. No loading,
// no grids, no pages: the scene of the map's faces is built before the clock starts.
// On the first 1, 2, 4 and all processors of the benchmark's affinity mask, pinned,
// best of five each:
//
//   embree segments S blocked B 1: S s 2: S s 4: S s A: S s speedup X
//
// Built only where the Embree 3 package is installed.

#include <embree3/rtcore.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "bench/solvane/pin_cores.h"
#include "common/host_cores.h"
#include "tools/mapbuild/map_builder.h"

using namespace baker;

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 5;

// The lumel steps of the light transfer before its shadow test (range, facing,
// brightness), as light_transfer.cpp takes them: true when the bake would ask whether
// the segment d from the light to the lumel is blocked.
bool AsksShadowTest(const BakeLight& light, const Lumel& lumel, Vec3& d) {
  d = Sub(lumel.position, light.position);
  const float d2 = Dot(d, d);
  if (d2 > kRangeSquared) return false;
  const float k = 1.0f / std::sqrt(d2);
  const Vec3 u = Scale(d, k);
  double intensity = 0.0;
  if ((light.kindBits & kDirectedTerm) != 0) {
    const float s = Dot(u, light.direction);
    if (s < 0.0f) return false;
    const float t = Dot(u, lumel.normal);
    if (s * t <= 0.0f) return false;
    intensity = s * t * light.directedIntensity * k * k * kDirectedFactor;
  }
  if ((light.kindBits & kPointTerm) != 0) {
    const float t = Dot(u, lumel.normal);
    if (t < 0.0f) return false;
    intensity = light.pointIntensity * k * k * kPointFactor;
  }
  const Colour& c = light.colour;
  return intensity * c.red * kColourFactor + intensity * c.green * kColourFactor +
             intensity * c.blue * kColourFactor >=
         kContributionCut;
}

struct Segment {
  Vec3 from;
  Vec3 d;
};

bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every segment of the bake, light by light.
std::vector<Segment> ShadowSegments(const BakeScene& scene) {
  std::vector<Segment> segments;
  for (const BakeLight& light : scene.lights) {
    const Colour& c = light.colour;
    if (c.red + c.green + c.blue < kLightCut) continue;
    if ((light.kindBits & (kDirectedTerm | kPointTerm)) == 0) continue;
    for (const Patch& patch : scene.patches) {
      if ((patch.faceFlags & kNoShadowsFlag) != 0 || !PatchInRange(patch, light.position)) continue;
      for (const Lumel& lumel : patch.lumels) {
        Vec3 d;
        if (AsksShadowTest(light, lumel, d) && Finite(d)) segments.push_back({light.position, d});
      }
    }
  }
  return segments;
}

// The faces of the map as triangles (a four-corner face as two).
RTCScene MakeScene(RTCDevice device, const BakeScene& scene) {
  std::vector<float> vertices;
  std::vector<std::uint32_t> triangles;
  for (const Patch& patch : scene.patches) {
    bool finite = true;
    for (int c = 0; c < patch.cornerCount; ++c) finite = finite && Finite(patch.corners[c]);
    if (!finite || patch.cornerCount < 3) continue;
    const auto first = static_cast<std::uint32_t>(vertices.size() / 3);
    for (int c = 0; c < patch.cornerCount; ++c) {
      vertices.insert(vertices.end(), {patch.corners[c].x, patch.corners[c].y, patch.corners[c].z});
    }
    triangles.insert(triangles.end(), {first, first + 1, first + 2});
    if (patch.cornerCount == 4) triangles.insert(triangles.end(), {first, first + 2, first + 3});
  }
  RTCScene rtcScene = rtcNewScene(device);
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                        RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                        vertices.size() / 3));
  std::copy(vertices.begin(), vertices.end(), v);
  auto* t = static_cast<std::uint32_t*>(
      rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                              3 * sizeof(std::uint32_t), triangles.size() / 3));
  std::copy(triangles.begin(), triangles.end(), t);
  rtcCommitGeometry(geometry);
  rtcAttachGeometry(rtcScene, geometry);
  rtcReleaseGeometry(geometry);
  rtcCommitScene(rtcScene);
  return rtcScene;
}

// One occlusion ray per segment, from the light to just before the lumel (the face
// it lies on is not asked), on threads threads; returns the seconds and the count
// of blocked segments.
double TraceAll(RTCScene scene, const std::vector<Segment>& segments, int threads,
                std::size_t& blocked) {
  constexpr std::size_t kChunk = 4096;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> hits{0};
  const auto work = [&] {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    std::size_t own = 0;
    for (;;) {
      const std::size_t begin = next.fetch_add(kChunk);
      if (begin >= segments.size()) break;
      const std::size_t end = std::min(segments.size(), begin + kChunk);
      for (std::size_t i = begin; i < end; ++i) {
        const Segment& s = segments[i];
        RTCRay ray{};
        ray.org_x = s.from.x;
        ray.org_y = s.from.y;
        ray.org_z = s.from.z;
        ray.dir_x = s.d.x;
        ray.dir_y = s.d.y;
        ray.dir_z = s.d.z;
        ray.tnear = 0.0f;
        ray.tfar = 0.999f;
        ray.mask = 0xFFFFFFFFu;
        rtcOccluded1(scene, &context, &ray);
        if (ray.tfar < 0.0f) ++own;
      }
    }
    hits += own;
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> team;
  for (int t = 1; t < threads; ++t) team.emplace_back(work);
  work();
  for (std::thread& thread : team) thread.join();
  blocked = hits.load();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  const fs::path file =
      fs::temp_directory_path() / ("embree-bench-" + std::to_string(getpid()) + ".mp1");
  if (!mapbuild::WriteMapFile(mapbuild::LevelMap(), file.string()).ok()) return 1;
  MapData map;
  map.SetFileName(file.string().c_str());
  const bool loaded = map.Load().ok();
  std::error_code ignored;
  fs::remove(file, ignored);
  if (!loaded) return 1;
  BakeScene scene;
  (void)CreatePatches(map, scene);
  const std::vector<Segment> segments = ShadowSegments(scene);

  cpu_set_t own;
  CPU_ZERO(&own);
  if (sched_getaffinity(0, sizeof own, &own) != 0) return 1;
  const int all = common::UsableProcessorCount();
  std::vector<int> counts;
  for (int cores : {1, 2, 4}) {
    if (cores < all) counts.push_back(cores);
  }
  counts.push_back(all);

  std::string line;
  std::size_t blocked = 0;
  double first = 0;
  double last = 0;
  for (int cores : counts) {
    if (!PinToCores(own, cores)) return 1;
    // A device per core count: its own threads for the build follow the pinning.
    RTCDevice device = rtcNewDevice(("threads=" + std::to_string(cores)).c_str());
    RTCScene rtcScene = MakeScene(device, scene);
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run)
      best = std::min(best, TraceAll(rtcScene, segments, cores, blocked));
    rtcReleaseScene(rtcScene);
    rtcReleaseDevice(device);
    char part[64];
    std::snprintf(part, sizeof part, " %d: %.3f s", cores, best);
    line += part;
    if (first == 0) first = best;
    last = best;
  }
  (void)sched_setaffinity(0, sizeof own, &own);
  std::printf("embree segments %zu blocked %zu%s speedup %.1f\n", segments.size(), blocked,
              line.c_str(), first / last);
  return 0;
}
