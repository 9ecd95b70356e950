#pragma once

#include <cstdint>
#include <string>

#include "converter/math/quat.h"

namespace converter {

constexpr int kNameBufferSize = 100;

// Bounds of one read, far above what real files need; a file beyond them is refused.
constexpr int kMaxChunkDepth = 64;                     // nested chunk walks
constexpr std::uint64_t kMaxSceneElements = 1u << 22;  // vertices and faces of all objects

// The reader's state, beside the scene store; the conversion that owns the store
// owns it too. A read sets what it needs at its start: the name buffer and the
// rotation accumulator are always written before they are read.
struct ReaderState {
  // Id of the container the walker entered last; not restored when it ends.
  std::uint16_t currentContainerId = 0;
  // 1 inside a Transparency container until its WORD chunk is taken.
  std::uint16_t transparencyPending = 0;
  // Material, node, morph target, face material and map file names.
  char nameBuffer[kNameBufferSize] = {};
  // Running orientation of the rotation track being read.
  Quat rotationAccumulator = {1.0f, 0.0f, 0.0f, 0.0f};

  // Bookkeeping of the read, for its limits.
  std::string path;                 // the file being read, for messages
  int depth = 0;                    // chunk walks active
  std::uint64_t sceneElements = 0;  // vertex and face records held by the objects
  // The file holds a Frames chunk: without one, the frame range in the store is
  // an earlier file's.
  bool framesRead = false;
};

}  // namespace converter
