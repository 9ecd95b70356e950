#pragma once

// The planes of the patches prepared for one light, in the order they were prepared:
// a light prepares some thousands of a level's patches, so its planes take room for
// those alone, and several lights can keep theirs at once.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "baker/lighting/light_transfer.h"

namespace baker {

class PlaneStore {
 public:
  PlaneStore() = default;
  PlaneStore(const PlaneStore& other);
  PlaneStore& operator=(const PlaneStore& other);
  PlaneStore(PlaneStore&& other) noexcept;
  PlaneStore& operator=(PlaneStore&& other) noexcept;
  ~PlaneStore();

  // Forgets every entry and makes room for up to most of them. Not while Add runs.
  void Reset(std::size_t most);
  // A new entry, which stays in place until Reset; any thread may add at once.
  std::uint32_t Add();
  ShadowPlanes& operator[](std::uint32_t entry) const {
    return blocks_[entry / kBlock].load(std::memory_order_acquire)[entry % kBlock];
  }

 private:
  static constexpr std::size_t kBlock = 512;  // entries of a block (34 KB)
  static ShadowPlanes* MakeBlock();
  void Free();

  std::unique_ptr<std::atomic<ShadowPlanes*>[]> blocks_;  // kept from Reset to Reset
  std::size_t blockCount_ = 0;
  std::atomic<std::uint32_t> count_{0};
};

}  // namespace baker
