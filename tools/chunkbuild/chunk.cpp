/*
 * Serialises a chunk tree bottom-up into flat bytes. The value calls append to one body buffer and
 * return the chunk itself, so calls chain and their order is the order in the file. Adding a child
 * copies its finished bytes, so later changes to that child do not reach the parent. The header is
 * not stored but made anew each time the bytes are asked for.
 */
#include "tools/chunkbuild/chunk.h"

#include <cstring>

#include "common/host_file.h"

using common::AtomicFile;
using common::Status;

namespace chunkbuild {
namespace {

void AppendLittleEndian(Bytes& out, std::uint64_t value, int byteCount) {
  // Lowest byte first: 0x1234 in 2 bytes gives 0x34, 0x12. Bits above byteCount bytes are dropped.
  for (int i = 0; i < byteCount; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Chunk& Chunk::u8(std::uint8_t value) {
  body_.push_back(value);
  return *this;
}

Chunk& Chunk::u16(std::uint16_t value) {
  AppendLittleEndian(body_, value, 2);
  return *this;
}

Chunk& Chunk::u32(std::uint32_t value) {
  AppendLittleEndian(body_, value, 4);
  return *this;
}

Chunk& Chunk::f32(float value) {
  std::uint32_t bits;
  static_assert(sizeof bits == sizeof value);
  // Copies the bit pattern, so NaN payloads and negative zero are written as they are.
  std::memcpy(&bits, &value, sizeof bits);
  return u32(bits);
}

Chunk& Chunk::floats(std::initializer_list<float> values) {
  for (float value : values) f32(value);
  return *this;
}

Chunk& Chunk::str(std::string_view text) {
  body_.insert(body_.end(), text.begin(), text.end());
  body_.push_back(0);
  return *this;
}

Chunk& Chunk::raw(const Bytes& bytes) {
  body_.insert(body_.end(), bytes.begin(), bytes.end());
  return *this;
}

Chunk& Chunk::child(const Chunk& sub) {
  return raw(sub.bytes());
}

// Changes only the length field; the body is still written whole, and a parent counts the bytes
// really present.
Chunk& Chunk::length(std::uint32_t claimed) {
  lengthOverridden_ = true;
  claimedLength_ = claimed;
  return *this;
}

Bytes Chunk::bytes() const {
  Bytes out;
  out.reserve(6 + body_.size());
  AppendLittleEndian(out, id_, 2);
  // A body of 2 bytes gives a length of 8, since the header counts itself.
  const std::uint64_t trueLength = 6 + body_.size();
  AppendLittleEndian(out, lengthOverridden_ ? claimedLength_ : trueLength, 4);
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

Status Chunk::writeTo(const std::string& path) const {
  return WriteBytes(path, bytes());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Status WriteBytes(const std::string& path, const Bytes& bytes) {
  AtomicFile file(path);
  Status opened = file.Open();
  if (!opened.ok()) return opened;
  file.Write(bytes.data(), bytes.size());
  return file.Commit();
}

}  // namespace chunkbuild
