#include <algorithm>
#include <cstdio>
#include <string>

#include "common/program_end.h"
#include "converter/model/conversion.h"
#include "converter/reader/scene_store.h"
#include "tests/fuzz/fuzz_inputs.h"

namespace {

// Frames measured and saved per input: enough to reach every track segment kind,
// few enough that a 65,535-frame scene of a large mesh stays quick.
constexpr std::uint32_t kFrameCap = 24;
constexpr std::uint64_t kVertexFrameBudget = 2'000'000;

std::uint64_t VerticesInScene() {
  std::uint64_t total = 0;
  for (std::int32_t i = 0; i < sceneStore.objectCount; ++i) {
    if (sceneStore.objects[i]) total += static_cast<std::uint32_t>(sceneStore.objects[i]->vertexCount);
  }
  return total;
}

}  // namespace

void RunThreeDsInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = FuzzScratchDir();
  const std::string source = dir + "/input.3ds";
  std::FILE* file = std::fopen(source.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  try {
    std::uint32_t framesInFile = 0;
    if (!LoadScene(source, framesInFile).ok()) return;
    std::uint32_t frames = std::min(framesInFile, kFrameCap);
    const std::uint64_t vertices = std::max<std::uint64_t>(VerticesInScene(), 1);
    frames = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(frames, kVertexFrameBudget / vertices)));
    ModelMeasure measure{};
    if (!MeasureFrames(frames, measure).ok()) return;
    std::string written;
    (void)SaveModel(dir, "input", 3, 1, frames, measure, written);
  } catch (const ProgramEnd&) {
    // The converter ends here with its message; the fuzzer goes on.
  }
}
