// The temporary files' cleanup on Windows: a console control handler that deletes
// what is still remembered and lets the default handler end the program.
#include <windows.h>

#include <mutex>

#include "common/host_file.h"
#include "common/temporary_files.h"
#include "common/temporary_slots.h"

namespace common {

namespace {

TemporarySlots<wchar_t, 32768> remembered;  // up to the longest \\?\ path

BOOL WINAPI RemoveRememberedFiles(DWORD) {
  remembered.RemoveAll([](const wchar_t* path) { DeleteFileW(path); });
  return FALSE;  // the next handler, the default one, ends the program
}

}  // namespace

int RememberTemporaryFile(const std::string& hostPath) {
  static std::once_flag installed;
  std::call_once(installed, [] { SetConsoleCtrlHandler(RemoveRememberedFiles, TRUE); });
  return remembered.Remember(FileSystemPath(hostPath).wstring());
}

void ForgetTemporaryFile(int slot) {
  remembered.Forget(slot);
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
