// The host file layer on POSIX systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/host_file.h"

namespace common {

// Serves file access, environment lookups and start-up queries through POSIX calls. Paths given
// with either slash pass through HostPath, which turns each backslash into a slash, before the
// system sees them. Failures come back as null, false, nullopt or an empty string. The AtomicFile
// members at the end test whether a destination may be replaced, rename the temporary file over
// it, or delete the temporary file.
std::string HostPath(const std::string& systemPath) {
  std::string host = systemPath;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

std::FILE* OpenFile(const std::string& systemPath, const char* mode) {
  std::FILE* file = std::fopen(HostPath(systemPath).c_str(), mode);
  // A folder opens for reading here but not on Windows: it fails alike everywhere.
  struct stat info {};
  if (file != nullptr && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    // Set after fclose, which may change errno itself.
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

std::optional<std::int64_t> RegularFileSize(std::FILE* file) {
  struct stat info {};
  // A pipe or terminal has no meaningful st_size, so it gives nullopt rather than a misleading 0.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool SeekFile(std::FILE* file, std::int64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::string OwnProgramPath() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink writes no terminating zero; the returned length alone marks the end of the text.
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(length));
}

bool OwnsItsConsole() {
  return false;
}

std::optional<std::string> EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset, so callers may call front() on the text.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string UserSettingsFolder(const std::string& programName) {
  std::string lower = programName;
  // tolower is undefined for negative values, which a plain char above 127 can be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A relative XDG_CONFIG_HOME is to be ignored, as the XDG rules say.
  if (std::optional<std::string> config = EnvironmentText("XDG_CONFIG_HOME");
      config && config->front() == '/') {
    return *config + "/" + lower;
  }
  if (std::optional<std::string> home = EnvironmentText("HOME"); home && home->front() == '/') {
    return *home + "/.config/" + lower;
  }
  return std::string();
}

std::optional<std::string> LocalCodePageToUtf8(const std::string&) {
  return std::nullopt;
}

std::vector<std::string> ExpandFilePatterns(const std::vector<std::string>& arguments) {
  return arguments;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + (argc > 0 ? argc : 0));
}

namespace {

// rename would replace a file the user marked read-only; Windows refuses to, and so
// does the system everywhere.
bool IsReadOnlyFile(const std::string& hostPath) {
  struct stat info {};
  // Mode 0444 is read-only, 0464 is not. A missing file gives false, so a new destination passes.
  return stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

Status AtomicFile::CheckReplaceable(const std::string& systemPath) {
  const std::string destination = HostPath(systemPath);
  if (IsReadOnlyFile(destination)) {
    return Status::Error("cannot replace " + destination + ": the file is read-only");
  }
  const std::size_t slash = destination.find_last_of('/');
  // The slash stays: "/a.txt" gives "/", not an empty name; "out/a.txt" gives "out/".
  const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash + 1);
  // rename changes the folder's entries, so the folder's permissions decide, not the file's.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return Status::Error("cannot replace " + destination + ": " + std::strerror(errno));
  }
  return Status::Ok();
}

bool AtomicFile::ReplaceDestination(std::string* why) {
  if (IsReadOnlyFile(destination_)) {
    *why = "the file is read-only";
    return false;
  }
  // Both paths must lie on one file system, or rename fails.
  if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

void AtomicFile::RemoveTemporary() {
  std::remove(temporary_.c_str());
}

}  // namespace common
