#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_records.h"
#include "common/status.h"
#include "converter/model/model_file.h"

namespace converter {

// A model file read back: its header and every frame block.

struct ModelFrameBlock {
  std::vector<common::ModelFace> faces;
  std::vector<common::ModelVertex> vertices;
};

struct ModelFileData {
  ModelFileHeader header{};
  std::vector<ModelFrameBlock> frames;  // header.frameCount blocks
};

// A frame block holds at most this many faces (each needs three corners of at most
// kMaxFrameVertices vertices; no converter writes more).
constexpr std::uint32_t kMaxFrameFaces = 1u << 20;

// Reads a whole model file. Every count is checked against its limit and against
// the bytes left before anything is allocated for it: a kind outside 1-6, no frames
// or more than kMaxModelFrames, a frame of more than kMaxFrameVertices vertices or
// kMaxFrameFaces faces, a face whose corner count is not 3 or 4 or whose corners
// are not vertices of its frame, a vertex position that is not finite, a file cut
// short or with bytes after the last frame: each fails with one line naming the
// file, and model is left empty.
common::Status ReadModelFile(const std::string& systemPath, ModelFileData& model);

// The header's name: up to its first NUL within the 64 characters, with bytes that
// are not printable shown as '?'.
std::string ModelName(const ModelFileHeader& header);

}  // namespace converter
