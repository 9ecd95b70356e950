#pragma once

// Builds .3ds chunk trees in code, for tests, fuzz seeds and sample scenes:
//
//   Chunk(0x4D4D).child(Chunk(0x3D3D).child(
//       Chunk(0x4000).str("Box01").child(Chunk(0x4100).child(
//           Chunk(0x4110).u16(1).f32(1).f32(2).f32(3)))))
//
// A chunk is its 6-byte header (16-bit id, 32-bit length counting the header)
// followed by its body. Payload values and children are appended to the body in
// the order of the calls, all little-endian, so a chunk that carries data and then
// sub-chunks is written as data calls followed by child calls.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace chunkbuild {

using Bytes = std::vector<std::uint8_t>;

class Chunk {
 public:
  explicit Chunk(std::uint16_t id) : id_(id) {}

  Chunk& u8(std::uint8_t value);
  Chunk& u16(std::uint16_t value);
  Chunk& u32(std::uint32_t value);
  Chunk& f32(float value);
  Chunk& floats(std::initializer_list<float> values);
  // The text followed by a NUL byte (names in .3ds files are NUL-terminated).
  Chunk& str(std::string_view text);
  Chunk& name(std::string_view text) { return str(text); }
  Chunk& raw(const Bytes& bytes);
  Chunk& child(const Chunk& sub);

  // Writes this value into the length field instead of the true length, for
  // chunks that lie about their size (0, shorter than the header, past the end).
  Chunk& length(std::uint32_t claimed);

  std::uint16_t id() const { return id_; }
  const Bytes& body() const { return body_; }
  // Header and body: the chunk as it lies in a file.
  Bytes bytes() const;
  // Writes bytes() to a file (under a temporary name, renamed into place).
  common::Status writeTo(const std::string& path) const;

 private:
  std::uint16_t id_;
  Bytes body_;
  bool lengthOverridden_ = false;
  std::uint32_t claimedLength_ = 0;
};

// Joins byte strings, e.g. a Main chunk and something after its end.
Bytes Concat(std::initializer_list<Bytes> parts);
// Writes raw bytes to a file (under a temporary name, renamed into place).
common::Status WriteBytes(const std::string& path, const Bytes& bytes);

}  // namespace chunkbuild
