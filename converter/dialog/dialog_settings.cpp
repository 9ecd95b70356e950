/*
 * Keeps the converter dialog's remembered folder and kind in a text file of key=value lines.
 * Reading starts from the defaults and takes over a value only after checking it, so a bad line
 * costs just its own setting; writing puts out the same keys and replaces the file through
 * AtomicFile. DialogSettingsFile picks the path, and an empty path makes reading return the
 * defaults.
 */
#include "converter/dialog/dialog_settings.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "common/game_paths.h"
#include "common/host_file.h"
#include "common/model_kinds.h"

using common::AtomicFile;
using common::FileSystemPath;
using common::Status;

namespace converter {

namespace {

constexpr std::string_view kFolderKey = "source-folder=";
constexpr std::string_view kKindKey = "kind=";
constexpr const char kHeader[] = "# Karvex: what the converter dialog remembers between runs.\n";

// The whole file when it is a regular file of at most the limit; nothing else.
std::optional<std::string> SmallFileText(const std::string& file) {
  std::FILE* stream = common::OpenFile(file, "rb");
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> text;
  std::optional<std::int64_t> size = common::RegularFileSize(stream);
  if (size && *size <= kSettingsFileLimit) {
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    // An empty file reads zero of zero bytes and so yields an empty text, not nothing; a short
    // read yields nothing.
    if (std::fread(bytes.data(), 1, bytes.size(), stream) == bytes.size()) text = std::move(bytes);
  }
  std::fclose(stream);
  return text;
}

bool IsFolder(const std::string& systemPath) {
  std::error_code error;
  // The overload with an error code returns false on failure instead of throwing.
  return std::filesystem::is_directory(FileSystemPath(systemPath), error);
}

// A folder as the dialog can use it: UTF-8 that fits a path field, with no NUL
// in it, and there now.
bool UsableFolder(std::string_view text) {
  const std::string folder(text);
  // The disk is asked last, only about text that passed the other checks.
  return !folder.empty() && folder.size() < common::kPathFieldSize &&
         folder.find('\0') == std::string::npos && common::IsUtf8(folder) && IsFolder(folder);
}

}  // namespace

std::string DialogSettingsFile() {
  if (std::optional<std::string> named = common::EnvironmentText(kSettingsVariable)) return *named;
  const std::string folder = common::UserSettingsFolder("Karvex");
  if (folder.empty()) return std::string();
  return folder + "\\" + kSettingsFileName;
}

DialogSettings ReadDialogSettings(const std::string& file) {
  DialogSettings settings;
  if (file.empty()) return settings;
  const std::optional<std::string> text = SmallFileText(file);
  if (!text) return settings;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // Without the npos case, end + 1 would wrap to 0 and the last line would repeat forever.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // The file is opened in binary mode, so a CRLF line still carries its '\r'.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(kFolderKey)) {
      const std::string_view folder = line.substr(kFolderKey.size());
      if (UsableFolder(folder)) settings.sourceFolder = std::string(folder);
    } else if (line.starts_with(kKindKey)) {
      const std::string_view kind = line.substr(kKindKey.size());
      // One character only: "kind=3" gives '3' - '0' = 3, while "kind=12" is ignored.
      if (kind.size() == 1 && common::FindModelKind(static_cast<std::uint32_t>(kind[0] - '0'))) {
        settings.modelKind = static_cast<std::uint32_t>(kind[0] - '0');
      }
    }
  }
  return settings;
}

Status WriteDialogSettings(const std::string& file, const DialogSettings& settings) {
  std::error_code error;
  std::filesystem::create_directories(FileSystemPath(file).parent_path(), error);
  std::string text = kHeader;
  if (!settings.sourceFolder.empty())
    text += std::string(kFolderKey) + settings.sourceFolder + "\n";
  // Kind 0 writes no line, which reads back as the default 0.
  if (common::FindModelKind(settings.modelKind) != nullptr) {
    text += std::string(kKindKey) + std::to_string(settings.modelKind) + "\n";
  }
  AtomicFile out(file);
  if (Status opened = out.Open(); !opened.ok()) return opened;
  if (!out.Write(text.data(), text.size())) return Status::Error("cannot write " + file);
  return out.Commit();
}

}  // namespace converter
