#pragma once

#include <cstddef>
#include <cstdint>

#include "common/console.h"
#include "common/status.h"
#include "converter/reader/chunk_stream.h"

namespace converter {

struct SceneStore;
struct ReaderState;

// What one read works on: the file's chunks, the store it fills, the reader's
// state and the console that takes its lines.
struct ReaderContext {
  ChunkStream& stream;
  SceneStore& store;
  ReaderState& state;
  common::Console& console;
};

// A chunk handler: called with the stream just after the chunk's 6-byte header
// and the chunk's end. It may read past its data; the walker moves to the chunk's
// end when it returns. A failure ends the read.
using ChunkHandler = common::Status (*)(ReaderContext& reader, std::uint64_t chunkEnd);

struct ChunkEntry {
  std::uint32_t id;  // only the low 16 bits are compared
  const char* name;
  ChunkHandler handler;  // null: a container the walker descends into
};

// Every chunk the reader knows, in lookup order: the rows whose handler acts,
// then the containers, then the rows whose handler keeps nothing.
constexpr int kChunkTableRows = 98;
extern const ChunkEntry ChunkTable[kChunkTableRows];

// The first row of ChunkTable whose id matches, or null.
const ChunkEntry* FindChunk(std::uint16_t id);

// Handles every chunk from the stream's position up to end.
common::Status ChunkWalker(ReaderContext& reader, std::uint64_t end);

// Reads a NUL-terminated name into buffer (bufferSize bytes, NUL included). The
// stream moves past the terminating 0 byte or to the end of the file; a longer
// name is cut to fit.
void ReadName(ChunkStream& stream, char* buffer, std::size_t bufferSize);

}  // namespace converter
