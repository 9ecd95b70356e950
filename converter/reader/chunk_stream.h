#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace converter {

// The .3ds file held whole in memory, read like a buffered binary file stream:
// reads fall short at the end of the file and a seek may go past the end (later
// reads then give nothing). No read touches memory outside the buffer.
class ChunkStream {
 public:
  explicit ChunkStream(std::vector<std::uint8_t> bytes);

  std::uint64_t Tell() const { return position_; }
  std::uint64_t Size() const { return bytes_.size(); }

  // Moves to an absolute position, which may lie past the end.
  void Seek(std::uint64_t position) { position_ = position; }

  // Copies up to byteCount bytes into out and returns how many were available.
  // A value read short keeps the bytes that were read and the rest of out as it was.
  std::size_t Read(void* out, std::size_t byteCount);

  // Moves on as reading byteCount bytes would: never past the end of the file.
  void Skip(std::uint64_t byteCount);

  // Whole little-endian values; false when the value was read short.
  bool ReadU8(std::uint8_t& value) { return Read(&value, 1) == 1; }
  bool ReadU16(std::uint16_t& value) { return Read(&value, 2) == 2; }
  bool ReadU32(std::uint32_t& value) { return Read(&value, 4) == 4; }
  bool ReadFloat(float& value) { return Read(&value, 4) == 4; }

  // Bytes from the position up to end, counting only those the file holds.
  std::uint64_t BytesHeld(std::uint64_t end) const;

  // Position of the first 0 byte at or after the position, or Size() if none.
  std::uint64_t NextZero() const;

 private:
  static constexpr std::uint64_t kZeroBlock = 64;

  std::vector<std::uint8_t> bytes_;
  // For each block of kZeroBlock bytes (and one past the last): the first 0 byte
  // at or after the block's start, so that names are found in bounded time.
  std::vector<std::uint64_t> firstZeroFrom_;
  std::uint64_t position_ = 0;
};

}  // namespace converter
