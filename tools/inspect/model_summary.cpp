// A model file's header and frames, in a few lines.
#include "tools/inspect/model_inspect.h"

namespace inspect {

void PrintModelSummary(const ModelFileData& model, std::FILE* out) {
  const ModelFileHeader& h = model.header;
  // The lookup gives null for a kind it does not know, which is printed as "?" after the number.
  const ModelKind* kind = FindModelKind(h.modelKind);
  std::fprintf(out, "model %s\n", ModelName(h).c_str());
  std::fprintf(out, "kind: %u (%s)\n", h.modelKind, kind != nullptr ? kind->folderName : "?");
  std::fprintf(out, "cells: %d x %d x %d\n", h.cellsX, h.cellsY, h.cellsZ);
  std::fprintf(out, "size: %g x %g x %g\n", h.size[0], h.size[1], h.size[2]);
  std::fprintf(out, "bounds: (%g, %g, %g) to (%g, %g, %g)\n", h.boundsMin[0], h.boundsMin[1],
               h.boundsMin[2], h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]);
  std::fprintf(out, "objects: %u\n", h.objectCount);
  std::fprintf(out, "cover with bounding box: %s\n", h.coverWithBoundingBox != 0 ? "yes" : "no");
  std::fprintf(out, "frames: %u\n", h.frameCount);
  // Goes by the frames actually held, not by the header's frame count printed above.
  for (std::size_t f = 0; f < model.frames.size(); ++f) {
    std::fprintf(out, "  frame %zu: %zu faces, %zu vertices\n", f, model.frames[f].faces.size(),
                 model.frames[f].vertices.size());
  }
}

// Frame numbers come back in rising order without repeats; no frames, or a limit below 1, give an
// empty list.
std::vector<std::uint32_t> StripFrames(std::uint32_t frameCount, int maxFrames) {
  std::vector<std::uint32_t> frames;
  if (frameCount == 0 || maxFrames < 1) return frames;
  // A limit of 1 must be handled here, giving frame 0 alone, as steps below would be 0 and divide
  // by zero.
  if (frameCount <= static_cast<std::uint32_t>(maxFrames) || maxFrames == 1) {
    const std::uint32_t shown = std::min(frameCount, static_cast<std::uint32_t>(maxFrames));
    for (std::uint32_t f = 0; f < shown; ++f) frames.push_back(f);
    return frames;
  }
  // 64 bits, because i * last * 2 can outgrow 32.
  const std::uint64_t last = frameCount - 1;
  const std::uint64_t steps = static_cast<std::uint64_t>(maxFrames) - 1;
  // With 20 frames and a limit of 12, last is 19 and steps 11: i = 1 gives 49 / 22 = 2, i = 2
  // gives 87 / 22 = 3 and i = 11 gives 429 / 22 = 19, the last frame.
  for (std::uint64_t i = 0; i <= steps; ++i) {
    // Rounded to the nearest frame: i * last / steps.
    frames.push_back(static_cast<std::uint32_t>((i * last * 2 + steps) / (steps * 2)));
  }
  return frames;
}

}  // namespace inspect
