#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace common {

// The paths of the temporary files being written, in fixed buffers with lock-free
// flags: all that a signal or console handler may touch. Char is the host's path
// character (char on POSIX, wchar_t on Windows).
template <typename Char, std::size_t PathLength>
class TemporarySlots {
 public:
  static constexpr int kSlots = 8;  // files a process writes at once

  // A slot holding path, or -1 when every slot is taken or path does not fit one.
  int Remember(const std::basic_string<Char>& path) {
    if (path.empty() || path.size() >= PathLength) return -1;
    for (int i = 0; i < kSlots; ++i) {
      int expected = kFree;
      if (slots_[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
        path.copy(slots_[i].path, path.size());
        slots_[i].path[path.size()] = Char{};
        slots_[i].state.store(kRemembered, std::memory_order_release);
        return i;
      }
    }
    return -1;
  }

  void Forget(int slot) {
    if (slot >= 0 && slot < kSlots) slots_[slot].state.store(kFree, std::memory_order_release);
  }

  // Calls remove(path) for every path remembered; safe in a handler.
  template <typename Remove>
  void RemoveAll(Remove remove) {
    for (Slot& slot : slots_) {
      if (slot.state.load(std::memory_order_acquire) == kRemembered) remove(slot.path);
    }
  }

 private:
  static constexpr int kFree = 0, kFilling = 1, kRemembered = 2;
  struct Slot {
    std::atomic<int> state{kFree};
    Char path[PathLength] = {};
  };
  Slot slots_[kSlots];
};

}  // namespace common
