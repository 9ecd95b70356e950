#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace common {

// Reads a file's bytes in order without going past a known end (the file's size
// when it was opened), so a count read from the file can be checked against what
// is left before anything is allocated for it. The readers of maps, lightmap blocks
// and model files share it; each names the file in its own messages.
class BoundedReader {
 public:
  // file is positioned at offset; end is the offset just past the last byte to read.
  BoundedReader(std::FILE* file, std::int64_t offset, std::int64_t end)
      : file_(file), offset_(offset), end_(end) {}

  // Reads exactly bytes bytes into data. Fails, reading no further, when fewer are
  // left before the end or the stream cannot deliver them.
  [[nodiscard]] bool Read(void* data, std::int64_t bytes);

  std::int64_t offset() const { return offset_; }  // of the next byte to read
  std::int64_t left() const { return end_ - offset_; }
  // Why a read of bytes bytes failed, for a message that names the file:
  // "8 bytes wanted at byte 120, 3 left".
  std::string Shortfall(std::int64_t bytes) const;

 private:
  std::FILE* file_;
  std::int64_t offset_;
  std::int64_t end_;
};

}  // namespace common
