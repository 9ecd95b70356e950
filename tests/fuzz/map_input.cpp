#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/bounce/bounce.h"
#include "baker/lighting/light_transfer.h"
#include "baker/map/map_data.h"
#include "tests/fuzz/fuzz_inputs.h"
#include "tools/inspect/map_inspect.h"

using namespace baker;

namespace {

// A bake per input stays small: the format is not capped, the work is.
constexpr std::int32_t kFaceCap = 400;
constexpr std::size_t kLightCap = 3;
constexpr std::size_t kLumelCap = 200'000;
// The bounced light meets every pair of patches in range: a smaller cap.
constexpr std::size_t kBounceLumelCap = 20'000;

std::size_t LumelCount(const BakeScene& scene) {
  std::size_t total = 0;
  for (const Patch& patch : scene.patches) total += patch.lumels.size();
  return total;
}

}  // namespace

void RunMapInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = WriteScratchInput("map01.mp1", data, size);
  if (path.empty()) return;

  MapData map;
  map.SetFileName(path.c_str());
  if (!map.Load().ok()) return;
  // What mp1-info reads beyond the map: the lightmap block of an earlier bake.
  bool baked = false;
  if (ReadLightmapBlock(map, baked).ok()) (void)inspect::SummariseMap(map, baked);
  map.pages.clear();
  map.pageCount = 0;
  if (map.polygonCount <= kFaceCap) {
    BakeScene scene;
    CreatePatches(map, scene);
    const std::size_t lumels = LumelCount(scene);
    if (lumels <= kLumelCap) {
      const std::vector<Colour> starts = ScaleStartingColours(scene.patches, 1.0);
      const std::size_t lights = std::min(scene.lights.size(), kLightCap);
      for (std::size_t i = 0; i < lights; ++i) {
        TransferLight(static_cast<std::int32_t>(i), scene);
      }
      if (lumels <= kBounceLumelCap) {
        BounceLight(scene, starts, 1, BounceSearch::kClusters, {});
      }
      if (!BuildLightmaps(scene, map).ok()) return;
    }
  }
  (void)map.Save();
}
