#include <algorithm>
#include <cstdio>
#include <string>

#include "common/console.h"
#include "converter/dialog/guarded_step.h"
#include "converter/model/conversion.h"
#include "converter/reader/scene_store.h"
#include "tests/fuzz/fuzz_inputs.h"

using namespace common;
using namespace converter;

namespace {

// Frames measured and saved per input: enough to reach every track segment kind,
// few enough that a 65,535-frame scene of a large mesh stays quick.
constexpr std::uint32_t kFrameCap = 24;
constexpr std::uint64_t kVertexFrameBudget = 2'000'000;

std::uint64_t VerticesInScene(const SceneStore& store) {
  std::uint64_t total = 0;
  for (std::int32_t i = 0; i < store.objectCount; ++i) {
    const auto& object = store.objects[static_cast<std::size_t>(i)];
    if (object) total += static_cast<std::uint32_t>(object->vertexCount);
  }
  return total;
}

// The load, measure and save of one input, as the dialog runs them.
Status Convert(Conversion& conversion, const std::string& dir, const std::string& source) {
  std::uint32_t framesInFile = 0;
  if (Status loaded = conversion.LoadScene(source, framesInFile); !loaded.ok()) return loaded;
  std::uint32_t frames = std::min(framesInFile, kFrameCap);
  const std::uint64_t vertices = std::max<std::uint64_t>(VerticesInScene(conversion.store()), 1);
  frames = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(1, std::min<std::uint64_t>(frames, kVertexFrameBudget / vertices)));
  return SaveInputModel(conversion, dir, frames);
}

}  // namespace

void RunThreeDsInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = FuzzScratchDir();
  const std::string source = WriteScratchInput("input.3ds", data, size);
  if (source.empty()) return;

  // The converter's failures end the input with their message; the fuzzer goes on.
  ConsoleBuffer console;
  Conversion conversion(console);
  (void)RunGuardedStep(console, [&] { return Convert(conversion, dir, source); });
}
