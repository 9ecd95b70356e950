// The host file layer on Windows: paths are UTF-8 inside the system and go to the
// wide-character API, so folders such as C:\Jeux\Modèles or Cyrillic names work.
#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <memory>

#include "common/host_file.h"

namespace common {

namespace {

// Provides file access, environment and command-line text through the wide Windows API, while
// callers see UTF-8. Paths go through HostPath, Widen and WidePath on the way in; names and values
// coming back go through Narrow. Both converters ask for the length first, then fill a string of
// that size, and return an empty string when conversion fails, which OpenFile tests for. The
// AtomicFile members check attributes, try an open with delete access or move the temporary file
// into place, and word system errors through ErrorText.
std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return wide;
}

std::string Narrow(const wchar_t* text, std::size_t size) {
  if (size == 0) return std::string();
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

// The wide path of a system path; one of MAX_PATH characters or more is made
// absolute and given the \\?\ prefix, which lifts the limit. Empty for text that is
// not UTF-8.
std::wstring WidePath(const std::string& systemPath) {
  // HostPath runs first because the prefix tests below look for backslashes only.
  std::wstring wide = Widen(HostPath(systemPath));
  // MAX_PATH is 260 and counts the terminating zero, so 259 characters still pass unchanged. A
  // path that already has the prefix must not get a second one.
  if (wide.size() < MAX_PATH || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // With no buffer, the call returns the size needed including the terminating zero.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // On success the length leaves out the terminating zero and so is below needed. A result of
  // needed or more means the path outgrew the buffer between the two calls, for instance after a
  // change of current folder.
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  // A network path takes another form: \\server\share\a becomes \\?\UNC\server\share\a, with its
  // own two leading backslashes dropped by substr(2).
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The same words as the C library's for the errors a user meets most.
std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "the file is in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    default:
      return "Windows error " + std::to_string(error);
  }
}

}  // namespace

// Changing single bytes keeps UTF-8 intact, since no byte of a multi-byte character equals an
// ASCII slash.
std::string HostPath(const std::string& systemPath) {
  std::string host = systemPath;
  for (char& c : host) {
    if (c == '/') c = '\\';
  }
  return host;
}

std::FILE* OpenFile(const std::string& systemPath, const char* mode) {
  const std::wstring path = WidePath(systemPath);
  if (path.empty()) {
    // WidePath is empty for two reasons: an empty name, reported as ENOENT, or text that is not
    // UTF-8, reported as EINVAL.
    errno = systemPath.empty() ? ENOENT : EINVAL;
    return nullptr;
  }
  std::FILE* file = _wfopen(path.c_str(), Widen(mode).c_str());
  if (file == nullptr) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;  // the C library says only "Permission denied"
    }
  }
  return file;
}

std::optional<std::int64_t> RegularFileSize(std::FILE* file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  // Pipes and consoles are not disk files and have no size to report.
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  // The high half is widened before the shift, which would be undefined on 32 bits. High 1 and low
  // 5 give 4294967301.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                                   info.nFileSizeLow);
}

bool SeekFile(std::FILE* file, std::int64_t offset) {
  return _fseeki64(file, offset, SEEK_SET) == 0;
}

std::string OwnProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    // A path that was cut short returns the full buffer size, so only a smaller length proves it
    // whole. The buffer grows from 260 to 520 characters and so on.
    if (length < buffer.size()) return Narrow(buffer.data(), length);
    buffer.resize(buffer.size() * 2);  // cut short: try again with more room
  }
}

std::optional<std::string> EnvironmentText(const char* name) {
  // The wide environment: the narrow one holds the local code page.
  const wchar_t* value = _wgetenv(Widen(name).c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return Narrow(value, wcslen(value));
}

std::string UserSettingsFolder(const std::string& programName) {
  std::optional<std::string> appData = EnvironmentText("APPDATA");
  if (!appData) return std::string();
  // The program name keeps its case here, unlike on POSIX, where it is lowered.
  return *appData + "\\" + programName;
}

bool OwnsItsConsole() {
  // A console of its own lists only this process; one shared with the command
  // prompt that started it lists that prompt too.
  // Input that is not that console (a pipe, a file) never waits for Enter.
  DWORD processes[2];
  DWORD mode = 0;
  // Two entries are enough: when more processes share the console, the call returns the number it
  // needs, which is not 1 either.
  return GetConsoleWindow() != nullptr && GetConsoleProcessList(processes, 2) == 1 &&
         GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::string> LocalCodePageToUtf8(const std::string& text) {
  // MultiByteToWideChar fails on a length of zero, so empty text is answered here and nullopt is
  // left for real failures.
  if (text.empty()) return std::string();
  const int length =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return Narrow(wide.data(), wide.size());
}

std::vector<std::string> ExpandFilePatterns(const std::vector<std::string>& arguments) {
  std::vector<std::string> expanded;
  for (const std::string& argument : arguments) {
    const std::string host = HostPath(argument);
    // A colon also ends the folder part, so "C:*.txt" splits into "C:" and "*.txt".
    const std::size_t slash = host.find_last_of("\\:");
    const std::string folder =
        slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
    // Only the last part of the path is searched for wildcards: "a*\b.txt" is passed on as it
    // stands.
    if (host.find_first_of("*?", folder.size()) == std::string::npos) {
      expanded.push_back(argument);
      continue;
    }
    std::vector<std::string> matches;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(WidePath(host).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, 0);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        // continue in a do-while jumps to the condition, so FindNextFileW still moves on to the
        // next entry.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        // The search returns bare names, so the folder is put back in front.
        matches.push_back(folder + Narrow(found.cFileName, wcslen(found.cFileName)));
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    if (matches.empty()) {
      // A pattern without matches stays in the list as typed, so that the argument does not
      // vanish.
      expanded.push_back(argument);
      continue;
    }
    // The search order depends on the file system. Sorting covers one pattern's matches; the
    // arguments keep their own order.
    std::sort(matches.begin(), matches.end());
    expanded.insert(expanded.end(), matches.begin(), matches.end());
  }
  return expanded;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  // CommandLineToArgvW returns one block for the array and its strings, which must be released
  // with LocalFree.
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count),
                                                     &LocalFree);
  // If the two ways of splitting the command line disagree on the count, the C runtime's argv is
  // used unchanged.
  if (!wide || count != argc) return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide.get()[i], wcslen(wide.get()[i])));
  return arguments;
}

namespace {

// A file the user marked read-only is never replaced.
bool IsReadOnlyFile(const std::wstring& widePath) {
  const DWORD attributes = GetFileAttributesW(widePath.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so it must be ruled out before the bit tests; a
  // missing file is thus not read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

Status AtomicFile::CheckReplaceable(const std::string& systemPath) {
  const std::string destination = HostPath(systemPath);
  const std::wstring wide = WidePath(destination);
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return Status::Ok();  // new
  if (IsReadOnlyFile(wide)) {
    return Status::Error("cannot replace " + destination + ": the file is read-only");
  }
  // Replacing needs the right to delete the file, which a program that holds it
  // open without sharing denies.
  HANDLE file =
      CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Status::Error("cannot replace " + destination + ": " + ErrorText(GetLastError()));
  }
  CloseHandle(file);
  return Status::Ok();
}

bool AtomicFile::ReplaceDestination(std::string* why) {
  const std::wstring destination = WidePath(destination_);
  // Tested again at the moment of replacing, since the attribute may have changed after an earlier
  // CheckReplaceable.
  if (IsReadOnlyFile(destination)) {
    *why = "the file is read-only";
    return false;
  }
  // Without MOVEFILE_REPLACE_EXISTING an existing destination would make the move fail. With
  // MOVEFILE_WRITE_THROUGH the call returns only once the move has reached the disk.
  if (!MoveFileExW(WidePath(temporary_).c_str(), destination.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *why = ErrorText(GetLastError());
    return false;
  }
  return true;
}

void AtomicFile::RemoveTemporary() {
  DeleteFileW(WidePath(temporary_).c_str());
}

}  // namespace common
