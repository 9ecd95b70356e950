// The temporary files' cleanup on POSIX systems: signal handlers that unlink what
// is still remembered, then end the program by the same signal.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "common/temporary_files.h"

namespace common {

namespace {

constexpr int kSlots = 8;  // files a process writes at once
constexpr std::size_t kPathBytes = 4096;
constexpr int kFree = 0, kFilling = 1, kRemembered = 2;

// Only what a signal handler may touch: fixed buffers and lock-free flags.
struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathBytes] = {};
};
Slot slots[kSlots];
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveRememberedFiles(int signalNumber) {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == kRemembered) unlink(slot.path);
  }
  // The handler was reset to the default action: the signal now ends the program.
  raise(signalNumber);
}

void InstallHandlers() {
  for (int signalNumber : kSignals) {
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = RemoveRememberedFiles;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace

int RememberTemporaryFile(const std::string& hostPath) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  if (hostPath.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
      std::memcpy(slots[i].path, hostPath.c_str(), hostPath.size() + 1);
      slots[i].state.store(kRemembered, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void ForgetTemporaryFile(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(kFree, std::memory_order_release);
}

std::uint32_t OwnProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

bool ProcessIsRunning(std::uint32_t processId) {
  if (processId == 0 || processId > static_cast<std::uint32_t>(INT32_MAX)) return false;
  return kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

}  // namespace common
