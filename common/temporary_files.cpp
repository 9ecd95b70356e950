// The platform-neutral part of the temporary files' cleanup: their names, and the
// sweep of those that a killed save left behind.
#include "common/temporary_files.h"

#include <filesystem>
#include <system_error>

#include "common/host_file.h"

namespace common {

namespace fs = std::filesystem;

namespace {

// Builds temporary file names from a destination and a process id, reads the id back out of such
// names, and uses it to sweep a folder. The sweep deletes regular files whose process is neither
// this one nor still running.
constexpr const char kTemporarySuffix[] = ".tmp";

}  // namespace

std::string TemporaryFileName(const std::string& destinationHostPath, std::uint32_t processId) {
  return destinationHostPath + kTemporarySuffix + std::to_string(processId);
}

std::optional<std::uint32_t> TemporaryFileProcess(const std::string& name,
                                                  const std::string& destinationHostPath) {
  const std::string extension = PathText(FileSystemPath(destinationHostPath).extension());
  const std::string ending = extension + kTemporarySuffix;
  // For table.mod the ending is ".mod.tmp"; in chair.mod.tmp4711 it is found at 5, leaving "4711".
  const std::size_t at = name.rfind(ending);
  // Something before the extension, then only digits: a process id.
  if (extension.empty() || at == std::string::npos || at == 0) return std::nullopt;
  const std::string digits = name.substr(at + ending.size());
  // Ten digits hold 4294967295, the largest id, and cannot overflow the 64-bit sum; 9999999999
  // fails the range test below.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (id > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

void RemoveStaleTemporaryFiles(const std::string& destinationHostPath) {
  const fs::path folder = FileSystemPath(destinationHostPath).parent_path();
  std::error_code error;
  // The error_code forms do not throw on file system errors: an unreadable folder just ends the
  // sweep.
  fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::optional<std::uint32_t> process =
        TemporaryFileProcess(PathText(entry->path().filename()), destinationHostPath);
    if (!process || *process == OwnProcessId() || ProcessIsRunning(*process)) continue;
    std::error_code ignored;
    if (entry->is_regular_file(ignored)) fs::remove(entry->path(), ignored);
  }
}

}  // namespace common
