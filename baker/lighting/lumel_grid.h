#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "baker/lighting/vec3.h"

namespace baker {

struct Colour {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
};

// One light sample of a face.
struct Lumel {
  Vec3 position;         // world units
  Vec3 normal;           // the patch's plane normal
  Colour colour;         // 1.0 = full intensity
  std::int32_t lit = 0;  // working field of TransferLight
};

// Storage for the lumels of many grids in one piece, which the grids placed in it
// share: a scene's grids are first touched together, a few large pages at a time
// (common/large_block.h), rather than as thousands of small allocations. Freed with
// the last grid in it.
class LumelBlock {
 public:
  // Room for count lumels, not yet constructed.
  explicit LumelBlock(std::size_t count);
  ~LumelBlock();
  LumelBlock(const LumelBlock&) = delete;
  LumelBlock& operator=(const LumelBlock&) = delete;

  Lumel* data() { return data_; }

 private:
  Lumel* data_ = nullptr;
  std::size_t count_ = 0;
};

// width x height lumels, row by row: lumel (column i, row j) is element j * width + i.
// Its lumels live in storage of its own or in a LumelBlock shared with other grids; a
// copy always has storage of its own.
class LumelGrid {
 public:
  LumelGrid() = default;
  // The count lumels that start at first, inside block (constructed by the caller).
  LumelGrid(std::shared_ptr<LumelBlock> block, Lumel* first, std::size_t count);
  LumelGrid(const LumelGrid& other);
  LumelGrid& operator=(const LumelGrid& other);
  LumelGrid(LumelGrid&& other) noexcept;
  LumelGrid& operator=(LumelGrid&& other) noexcept;
  ~LumelGrid() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Lumel& operator[](std::size_t i) { return data_[i]; }
  const Lumel& operator[](std::size_t i) const { return data_[i]; }
  // Throws std::out_of_range beyond the last lumel.
  Lumel& at(std::size_t i);
  const Lumel& at(std::size_t i) const;
  Lumel* begin() { return data_; }
  Lumel* end() { return data_ + size_; }
  const Lumel* begin() const { return data_; }
  const Lumel* end() const { return data_ + size_; }

  // count lumels in storage of its own: the first ones kept, any new ones as a
  // default Lumel.
  void resize(std::size_t count);

 private:
  std::shared_ptr<LumelBlock> block_;  // holds data_, shared or its own
  Lumel* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace baker
