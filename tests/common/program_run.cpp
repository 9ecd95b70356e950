#include "tests/common/program_run.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "common/host_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace common;

namespace fs = std::filesystem;

namespace {

// A file that was never created gives an empty string, as after a start that failed before opening
// it.
std::string ReadOutput(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string out = text.str();
#if defined(_WIN32)
  std::string unix;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A CR is dropped when an LF follows directly; any other CR stays. For example "a\r\nb\rc"
    // becomes "a\nb\rc".
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) unix.push_back(out[i]);
  }
  out = unix;
#endif
  return out;
}

// Where the output of one run goes: a folder of its own, removed afterwards.
class OutputFolder {
 public:
  OutputFolder() {
    // Tests may run programs from several threads at once.
    static std::atomic<int> runs{0};
    path_ = fs::temp_directory_path() /
            ("ks-run-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(++runs));
    fs::create_directories(path_);
  }
  ~OutputFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path out() const { return path_ / "out.txt"; }
  fs::path err() const { return path_ / "err.txt"; }

 private:
  fs::path path_;
};

#if defined(_WIN32)

// One argument as CommandLineToArgvW and the C runtime read it back.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument has to be quoted, since it would vanish from the command line otherwise.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special just before a quote. One backslash and a quote become three
    // backslashes and the quote: two for the backslash, one to escape the quote. Before any other
    // character they are copied as they are.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Backslashes at the end stand before the closing quote, so they are doubled; a single one would
  // escape that quote and join the next argument to this one.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// Held while a run's output files are open in this process: a program started from
// another thread meanwhile would inherit them too (the C runtime's files as well),
// and hold them open.
std::mutex& HandlesOfRuns() {
  static std::mutex handles;
  return handles;
}

// The TRUE makes the handle inheritable, without which the child could not write to the file.
HANDLE InheritableFile(const fs::path& file) {
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
  return CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Run(const fs::path& program, const std::vector<std::string>& arguments,
        const StartOptions& options, const OutputFolder& output, std::string& failure) {
  std::wstring line = Quoted(
      options.startName.empty() ? program.wstring() : FileSystemPath(options.startName).wstring());
  for (const std::string& argument : arguments) {
    // As UTF-8 text, each character as it is: a slash stays a slash.
    line += L" " + Quoted(fs::path(std::u8string(argument.begin(), argument.end())).wstring());
  }
  std::unique_lock<std::mutex> onlyThisStart(HandlesOfRuns());
  HANDLE out = InheritableFile(output.out());
  HANDLE err = InheritableFile(output.err());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring folder = options.folder.wstring();
  // Wine now and then fails a start with an internal error that the next try does
  // not meet: a few tries before the run counts as failed.
  bool started = false;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) {
      if (GetLastError() != ERROR_INTERNAL_ERROR) break;
      Sleep(50);
    }
    started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             folder.empty() ? nullptr : folder.c_str(), &startup, &process) != 0;
  }
  CloseHandle(out);
  CloseHandle(err);
  onlyThisStart.unlock();
  if (!started) {
    failure = "CreateProcessW failed with error " + std::to_string(GetLastError());
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const bool exited = GetExitCodeProcess(process.hProcess, &code);
  if (!exited) failure = "GetExitCodeProcess failed with error " + std::to_string(GetLastError());
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exited ? static_cast<int>(code) : -1;
}

#else

int Run(const fs::path& program, const std::vector<std::string>& arguments,
        const StartOptions& options, const OutputFolder& output, std::string& failure) {
  std::vector<std::string> words{options.startName.empty() ? program.string() : options.startName};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must not grow or change from here until
  // the spawn is done.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.out().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, output.err().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The child carries out these actions in the order they were added: both output files are open
  // before the working folder changes.
  if (!options.folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
  }
  pid_t child = 0;
  const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself and need not set errno, unlike waitpid below.
  if (failed != 0) {
    failure = std::string("posix_spawn failed: ") + std::strerror(failed);
    return -1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0) {
    failure = std::string("waitpid failed: ") + std::strerror(errno);
    return -1;
  }
  // A program ended by a signal has no exit code; the signal's number goes into the text and the
  // result is -1.
  if (WIFSIGNALED(status)) failure = "ended by signal " + std::to_string(WTERMSIG(status));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace

ProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                      const StartOptions& options) {
  OutputFolder output;
  ProgramRun run;
  // Why a run gave no exit code, after what the program wrote, so that a failed
  // assertion that prints err says it.
  std::string failure;
  run.exitCode = Run(program, arguments, options, output, failure);
  {
#if defined(_WIN32)
    std::lock_guard<std::mutex> reading(HandlesOfRuns());
#endif
    run.out = ReadOutput(output.out());
    run.err = ReadOutput(output.err());
  }
  if (!failure.empty()) run.err += "[" + failure + "]\n";
  return run;
}

// An empty KS_BIN_DIR counts as not set.
fs::path BuiltProgram(const std::string& name) {
  const char* bin = std::getenv("KS_BIN_DIR");
  const fs::path folder = bin != nullptr && *bin != '\0'
                              ? fs::path(bin)
                              : FileSystemPath(OwnProgramPath()).parent_path();
#if defined(_WIN32)
  return folder / (name + ".exe");
#else
  return folder / name;
#endif
}

long CurrentProcessId() {
#if defined(_WIN32)
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(getpid());
#endif
}
