/*
 * Serves clamped reads from a file image in memory and finds the next 0 byte without long scans.
 * The constructor tables the zeros once; NextZero then searches the rest of its own block and
 * falls back on that table. Seek is not clamped, so the methods here have to allow for a position
 * past the end.
 */
#include "converter/reader/chunk_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace converter {

static_assert(std::endian::native == std::endian::little, ".3ds numbers are little-endian");

ChunkStream::ChunkStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  const std::uint64_t size = bytes_.size();
  const std::uint64_t blocks = (size + kZeroBlock - 1) / kZeroBlock;
  firstZeroFrom_.assign(blocks + 1, size);
  // Runs from the last block to the first, as a block without a 0 takes the next one's answer.
  // With 130 bytes and a single 0 at 100, entries 0 to 3 become 100, 100, 130, 130; NextZero from
  // 10 finds nothing up to 64 and takes entry 1, which is 100.
  for (std::uint64_t block = blocks; block-- > 0;) {
    const std::uint64_t start = block * kZeroBlock;
    const std::uint64_t end = std::min(start + kZeroBlock, size);
    const void* hit = std::memchr(bytes_.data() + start, 0, end - start);
    firstZeroFrom_[block] =
        hit != nullptr
            ? static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - bytes_.data())
            : firstZeroFrom_[block + 1];
  }
}

std::size_t ChunkStream::Read(void* out, std::size_t byteCount) {
  if (position_ >= bytes_.size()) return 0;
  const std::size_t available =
      static_cast<std::size_t>(std::min<std::uint64_t>(byteCount, bytes_.size() - position_));
  std::memcpy(out, bytes_.data() + position_, available);
  position_ += available;
  return available;
}

void ChunkStream::Skip(std::uint64_t byteCount) {
  if (position_ >= bytes_.size()) return;
  position_ += std::min<std::uint64_t>(byteCount, bytes_.size() - position_);
}

std::uint64_t ChunkStream::BytesHeld(std::uint64_t end) const {
  const std::uint64_t limit = std::min<std::uint64_t>(end, bytes_.size());
  return limit > position_ ? limit - position_ : 0;
}

std::uint64_t ChunkStream::NextZero() const {
  const std::uint64_t size = bytes_.size();
  if (position_ >= size) return size;
  const std::uint64_t blockEnd = std::min((position_ / kZeroBlock + 1) * kZeroBlock, size);
  const void* hit = std::memchr(bytes_.data() + position_, 0, blockEnd - position_);
  if (hit != nullptr)
    return static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - bytes_.data());
  return firstZeroFrom_[position_ / kZeroBlock + 1];
}

}  // namespace converter
