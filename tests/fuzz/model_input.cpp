/*
 * Reads one input as a model file and, if that succeeds, prints its summary and renders its last
 * frame and a strip of frames, all to be thrown away.
 */
#include <cstdio>
#include <string>

#include "converter/model/model_reader.h"
#include "tests/fuzz/fuzz_inputs.h"
#include "tools/inspect/model_inspect.h"

using namespace converter;

namespace {

// Small views keep each input quick; the drawing is the same at any size.
constexpr int kFrameView = 48;
constexpr int kStripView = 16;

}  // namespace

void RunModelInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = WriteScratchInput("model.mod", data, size);
  if (path.empty()) return;

  ModelFileData model;
  if (!ReadModelFile(path, model).ok()) return;
  // Opened once and kept for the whole process, so inputs don't each open it again.
  static std::FILE* const nowhere = std::fopen("/dev/null", "w");
  if (nowhere != nullptr) inspect::PrintModelSummary(model, nowhere);
  (void)inspect::RenderModel(model, {model.header.frameCount - 1}, kFrameView);
  (void)inspect::RenderModel(model, inspect::StripFrames(model.header.frameCount), kStripView);
}
