// The temporary files' cleanup on POSIX systems: signal handlers that unlink what
// is still remembered, then end the program by the same signal.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "common/temporary_files.h"
#include "common/temporary_slots.h"

namespace common {

namespace {

TemporarySlots<char, 4096> remembered;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveRememberedFiles(int signalNumber) {
  remembered.RemoveAll([](const char* path) { unlink(path); });
  // The handler was reset to the default action: the signal now ends the program.
  raise(signalNumber);
}

void InstallHandlers() {
  for (int signalNumber : kSignals) {
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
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
  return remembered.Remember(hostPath);
}

void ForgetTemporaryFile(int slot) {
  remembered.Forget(slot);
}

std::uint32_t OwnProcessId() {
  return static_cast<std::uint32_t>(getpid());
}

bool ProcessIsRunning(std::uint32_t processId) {
  if (processId == 0 || processId > static_cast<std::uint32_t>(INT32_MAX)) return false;
  return kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

}  // namespace common
