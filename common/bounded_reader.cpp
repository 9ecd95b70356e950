/*
 * Checks each read against the bytes left and advances the offset only after full success.
 */
#include "common/bounded_reader.h"

namespace common {

bool BoundedReader::Read(void* data, std::int64_t bytes) {
  if (bytes == 0) return true;
  // Comparing with left() avoids adding bytes to offset_, which could overflow for huge counts.
  if (bytes < 0 || bytes > left()) return false;
  const auto size = static_cast<std::size_t>(bytes);
  if (std::fread(data, 1, size, file_) != size) return false;
  offset_ += bytes;
  return true;
}

std::string BoundedReader::Shortfall(std::int64_t bytes) const {
  return std::to_string(bytes) + " bytes wanted at byte " + std::to_string(offset_) + ", " +
         std::to_string(left()) + " left";
}

}  // namespace common
