// Speed of the baker on generated maps of side x side rooms: each room 400 x 400 x 200
// units tiled in 40-unit faces, with a crate, a point light and a directed light.
//
//   baker_bench --benchmark_filter=TransferLight
//
// TransferLight reports the time per light and the patches handled per second, through
// the patch tree on every core (1) and with the plain search (0); both give the same
// lumels. solvane-bench times whole bakes.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "tools/mapbuild/map_builder.h"

using namespace common;
using namespace baker;

namespace {

struct BenchMap {
  MapData map;
  BakeScene scene;
};

std::unique_ptr<BenchMap> MakeMap(int side) {
  auto bench = std::make_unique<BenchMap>();
  MapData& map = bench->map;
  for (int i = 0; i < kTextureColourCount; ++i) {
    map.textureColours[i][0] = 0.6f;
    map.textureColours[i][1] = 0.55f;
    map.textureColours[i][2] = 0.5f;
  }
  for (int ry = 0; ry < side; ++ry) {
    for (int rx = 0; rx < side; ++rx) {
      map.areas.push_back(std::make_unique<MapArea>());
      PolygonSet& set = map.areas.back()->ownSet;
      float x = 400.0f * static_cast<float>(rx);
      float y = 400.0f * static_cast<float>(ry);
      mapbuild::AddRoom(set, {x, y, 0}, {x + 400, y + 400, 200}, 40, 1);
      mapbuild::AddBox(set, {x + 150, y + 220, 0}, {x + 210, y + 260, 70}, 20, 2);
      map.lights.push_back(mapbuild::PointLight({x + 200, y + 150, 150}, {1, 0.9f, 0.8f}, 20));
      map.lights.push_back(
          mapbuild::DirectedLight({x + 100, y + 300, 190}, {0.3f, 0, 1}, {0.8f, 0.8f, 1}, 4));
    }
  }
  (void)CreatePatches(map, bench->scene);
  return bench;
}

// A rate of count items handled in every iteration.
benchmark::Counter PerSecond(const benchmark::State& state, std::size_t count) {
  return benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                            benchmark::Counter::kIsRate);
}

BenchMap& MapOfSide(int side) {
  static std::map<int, std::unique_ptr<BenchMap>> maps;
  std::unique_ptr<BenchMap>& bench = maps[side];
  if (!bench) bench = MakeMap(side);
  return *bench;
}

void BM_CreatePatches(benchmark::State& state) {
  BenchMap& bench = MapOfSide(static_cast<int>(state.range(0)));
  BakeScene scene;
  for (auto _ : state) {
    (void)CreatePatches(bench.map, scene);
    benchmark::DoNotOptimize(scene.patches.data());
  }
  state.counters["faces"] = static_cast<double>(scene.patches.size());
  state.counters["faces/s"] = PerSecond(state, scene.patches.size());
}
BENCHMARK(BM_CreatePatches)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_TransferLight(benchmark::State& state) {
  BenchMap& bench = MapOfSide(static_cast<int>(state.range(0)));
  ShadowCulling culling = state.range(1) != 0 ? ShadowCulling::kOn : ShadowCulling::kOff;
  BakeScene& scene = bench.scene;
  std::size_t light = 0;
  for (auto _ : state) {
    TransferLight(static_cast<std::int32_t>(light), scene, culling);
    light = (light + 1) % scene.lights.size();
  }
  state.counters["faces"] = static_cast<double>(scene.patches.size());
  state.counters["faces/s"] = PerSecond(state, scene.patches.size());
}
BENCHMARK(BM_TransferLight)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({16, 1})
    ->Unit(benchmark::kMillisecond);

void BM_BuildLightmaps(benchmark::State& state) {
  BenchMap& bench = MapOfSide(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Status status = BuildLightmaps(bench.scene, bench.map);
    if (!status.ok()) state.SkipWithError(status.message().c_str());
  }
  state.counters["pages"] = static_cast<double>(bench.map.pageCount);
  state.counters["faces/s"] = PerSecond(state, bench.scene.patches.size());
}
BENCHMARK(BM_BuildLightmaps)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
