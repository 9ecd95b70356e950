// The temporary files' cleanup on Windows: a console control handler that deletes
// what is still remembered and lets the default handler end the program.
#include <windows.h>

#include <atomic>
#include <mutex>

#include "common/host_file.h"
#include "common/temporary_files.h"

namespace common {

namespace {

constexpr int kSlots = 8;                       // files a process writes at once
constexpr std::size_t kPathCharacters = 32768;  // the longest \\?\ path
constexpr int kFree = 0, kFilling = 1, kRemembered = 2;

struct Slot {
  std::atomic<int> state{kFree};
  wchar_t path[kPathCharacters] = {};
};
Slot slots[kSlots];

BOOL WINAPI RemoveRememberedFiles(DWORD) {
  for (Slot& slot : slots) {
    if (slot.state.load(std::memory_order_acquire) == kRemembered) DeleteFileW(slot.path);
  }
  return FALSE;  // the next handler, the default one, ends the program
}

}  // namespace

int RememberTemporaryFile(const std::string& hostPath) {
  static std::once_flag installed;
  std::call_once(installed, [] { SetConsoleCtrlHandler(RemoveRememberedFiles, TRUE); });
  const std::wstring wide = FileSystemPath(hostPath).wstring();
  if (wide.empty() || wide.size() >= kPathCharacters) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel)) {
      wide.copy(slots[i].path, wide.size());
      slots[i].path[wide.size()] = L'\0';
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
  return static_cast<std::uint32_t>(GetCurrentProcessId());
}

bool ProcessIsRunning(std::uint32_t processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

}  // namespace common
