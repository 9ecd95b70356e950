// The model builder and the model file on a large mesh over many frames.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "converter/model/model_file.h"
#include "tests/converter/model/model_bytes.h"
#include "tests/converter/model/scene_fixture.h"

namespace {

// Times three uses of one generated grid scene: building a single frame in count mode, measuring
// the whole animation and writing the model file. Each benchmark fills its SceneFixture through
// MakeScene before its loop, so making the scene is not timed.
constexpr int kFrames = 60;

// A grid of side x side vertices and 2 (side - 1)^2 faces, moving, turning and
// growing over kFrames frames.
void MakeScene(SceneFixture& scene, int side) {
  std::vector<P3> vertices;
  std::vector<std::vector<std::uint16_t>> faces;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x)
      vertices.push_back({double(x), std::sin(x * 0.1) * 4, double(y)});
  }
  // Stops one short of side, since each cell also uses row y + 1 and column x + 1: side 64 gives
  // 63 x 63 cells, 7938 faces.
  for (int y = 0; y + 1 < side; ++y) {
    for (int x = 0; x + 1 < side; ++x) {
      // Matches the row-by-row order of the vertices above: with side 64, at(1, 2) is 129. Side
      // may be at most 256, whose last index is 65535; beyond that the cast wraps.
      const auto at = [side](int i, int j) { return static_cast<std::uint16_t>(j * side + i); };
      // Both triangles share the diagonal from (x, y) and wind the same way.
      faces.push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1)});
      faces.push_back({at(x, y), at(x + 1, y + 1), at(x, y + 1)});
    }
  }
  const int mesh = scene.AddMesh("Grid", vertices, faces);
  const int node = scene.AddObjectNode(mesh);
  scene.DropPosition(node).Position(node, 0, {0, 0, 0}).Position(node, kFrames / 2, {50, 10, 0});
  scene.Position(node, kFrames, {0, 20, 30});
  scene.Rotation(node, 0, 0, 0, 1, 0).Rotation(node, kFrames, 1.5f, 0, 1, 0);
  scene.DropScale(node).Scale(node, 0, {1, 1, 1}).Scale(node, kFrames, {2, 2, 2});
  scene.Frames(kFrames).Finish();
}

void BM_BuildFrameCount(benchmark::State& state) {
  SceneFixture scene;
  MakeScene(scene, static_cast<int>(state.range(0)));
  int frame = 0;
  for (auto _ : state) {
    // The frame cycles through 0 to 59, so the keys at kFrames itself are never sampled directly.
    benchmark::DoNotOptimize(BuildFrame(scene.builder(), static_cast<float>(frame++ % kFrames),
                                        BuildMode::Count, nullptr, nullptr, nullptr));
    benchmark::DoNotOptimize(scene.store.objects[0]->vertices[0].world[0]);
  }
  // Items are vertices: 4096 an iteration at side 64.
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_BuildFrameCount)->Arg(64)->Arg(256);

void BM_MeasureModel(benchmark::State& state) {
  SceneFixture scene;
  MakeScene(scene, 128);
  for (auto _ : state) benchmark::DoNotOptimize(MeasureModel(scene.builder(), kFrames));
}
BENCHMARK(BM_MeasureModel)->Unit(benchmark::kMillisecond);

void BM_WriteModelFile(benchmark::State& state) {
  SceneFixture scene;
  MakeScene(scene, static_cast<int>(state.range(0)));
  // Taken once, outside the timed loop, as every write uses the same measure.
  const ModelMeasure measure = MeasureModel(scene.builder(), kFrames);
  TempDir dir;
  for (auto _ : state) {
    if (!WriteModelFile(scene.builder(), dir.path().c_str(), "grid",
                        {.modelKind = 3, .coverWithBoundingBox = true, .frameCount = kFrames},
                        measure)
             .ok()) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("the model file was not written");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(dir / "grid.mod")));
}
BENCHMARK(BM_WriteModelFile)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
