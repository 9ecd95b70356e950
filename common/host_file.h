#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

namespace common {

// The host file layer: everything the programs ask of the operating system about
// files, paths and their own start, in one small interface with one implementation
// per platform (host_file_posix.cpp, host_file_windows.cpp). Inside the system,
// paths are UTF-8 text built Windows-style with backslashes; both '\' and '/'
// separate folders on every platform.

// A system path as the host spells it: on POSIX every backslash becomes a slash,
// on Windows every slash a backslash.
std::string HostPath(const std::string& systemPath);

// A system path as a std::filesystem path, and such a path back as UTF-8 text. The
// standard library would read narrow text in the local code page on Windows.
std::filesystem::path FileSystemPath(const std::string& systemPath);
std::string PathText(const std::filesystem::path& path);

// Opens a file like std::fopen, with the path given as a system path. On Windows
// the path goes through the wide-character API, so any Unicode name opens. A
// folder never opens: errno is then EISDIR.
std::FILE* OpenFile(const std::string& systemPath, const char* mode);

// The size of an opened file when it is a regular file (not a folder or device).
std::optional<std::int64_t> RegularFileSize(std::FILE* file);

// Moves to a byte offset from the start of an opened file, beyond 2 GB as well.
bool SeekFile(std::FILE* file, std::int64_t offset);

// The full path of the running program, as the host knows it.
std::string OwnProgramPath();

// True when the program runs in a console window of its own, which closes when it
// ends (a console program started by double-click on Windows); false elsewhere.
bool OwnsItsConsole();

// The value of an environment variable as UTF-8 text; nothing when it is not set
// or empty.
std::optional<std::string> EnvironmentText(const char* name);

// The folder where a program of this name keeps its settings for the user, as the
// host has it: $XDG_CONFIG_HOME/name or ~/.config/name in lower case on POSIX,
// %APPDATA%\Name on Windows. Empty when the host names no such place.
std::string UserSettingsFolder(const std::string& programName);

// Text in the Windows code page of the user (what Notepad saves as "ANSI") as
// UTF-8; nullopt on other hosts, where no such code page applies.
std::optional<std::string> LocalCodePageToUtf8(const std::string& text);

// File arguments as a shell expands them: on Windows, whose shell leaves them, an
// argument with * or ? in its last part becomes the files of its folder that match
// (in name order, case-insensitively as Windows matches), and one that matches
// nothing stays as given; elsewhere the shell has done it and they stay as given.
std::vector<std::string> ExpandFilePatterns(const std::vector<std::string>& arguments);

// The program's command-line arguments, the program name first, as UTF-8 text. On
// Windows they are read again from the wide-character command line, since argv
// holds them in the local code page.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Writes a file under a temporary name beside its destination and renames it into
// place only when every byte was written: a failed write leaves the old file as it
// was and no temporary file behind, and so does an interrupt (Ctrl-C, SIGTERM);
// the temporary files that a killed save left in the folder are removed by the
// next save there. A destination marked read-only is never replaced.
class AtomicFile {
 public:
  explicit AtomicFile(std::string systemPath);
  ~AtomicFile();  // removes the temporary file unless Commit succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Whether a later Commit could replace the file at systemPath: fails, in the words
  // Commit would use, when the file is read-only, locked by another program
  // (Windows), or its folder takes no new file. A missing file can be written.
  static Status CheckReplaceable(const std::string& systemPath);

  Status Open();
  std::FILE* stream() const { return stream_; }
  bool Write(const void* data, std::size_t size);
  Status Commit();  // flushes, closes and renames over the destination

 private:
  // Replaces destination_ by temporary_; on failure says why in *why.
  bool ReplaceDestination(std::string* why);
  void RemoveTemporary();

  std::string destination_;  // host path
  std::string temporary_;    // host path
  std::FILE* stream_ = nullptr;
  bool writeFailed_ = false;
  int temporarySlot_ = -1;  // the interrupt cleanup's record of temporary_
};

}  // namespace common
