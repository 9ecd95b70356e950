#include "common/game_paths.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/host_file.h"

namespace common {

// clang-format off
const char PathPieces[kPathPieceCount][kPathPieceSize] = {
    "\\(Developer Files)",
    "",
    "\\Graphics\\",
    "WallTextures.txt",
    "\\Maps\\",
    // Map names 0-29: six names, then 24 empty ones.
    "map01", "map02", "map03", "map04", "map05", "map06",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "",
    "\\Models\\",
    // Model folders of kinds 1-6.
    "ObjectonMapModels.mod",
    "WallModels.mod",
    "EnemyModels.mod",
    "DoorModels.mod",
    "HoleModels.mod",
    "WindowModels.mod",
    "\\Movie\\",
    "\\SaveGame\\",
    "\\Sound\\",
};
// clang-format on

namespace {

constexpr const char* kNotFound = "FILE NOT FOUND";

// Copies at most 255 characters; longer text is cut.
void CopyField(char (&field)[kPathFieldSize], const std::string& text) {
  std::size_t length = text.size() < kPathFieldSize - 1 ? text.size() : kPathFieldSize - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// Far above any real config.cfg (two paths); keeps a huge file from costing memory.
constexpr std::int64_t kMaxConfigBytes = 1 << 20;

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// Declared in the header: the converter's settings file reads its folder with it.
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t value = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      value = lead & 0x07u;
    } else {
      return false;
    }
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      value = (value << 6) | (next & 0x3Fu);
    }
    const std::uint32_t least = extra == 1 ? 0x80u : extra == 2 ? 0x800u : 0x10000u;
    if (value < least || value > 0x10FFFFu || (value >= 0xD800u && value <= 0xDFFFu)) return false;
    i += extra + 1;
  }
  return true;
}

namespace {

// The next root of the text from at on: a word up to the next whitespace, or the
// text between a pair of double quotes, which may hold spaces. Empty at the end of
// the text; nullopt when a quote is not closed.
std::optional<std::string> NextRoot(const std::string& text, std::size_t& at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (at < text.size() && text[at] == '"') {
    const std::size_t close = text.find('"', at + 1);
    if (close == std::string::npos) return std::nullopt;
    std::string root = text.substr(at + 1, close - at - 1);
    at = close + 1;
    return root;
  }
  const std::size_t start = at;
  while (at < text.size() && !IsSpace(text[at])) ++at;
  return text.substr(start, at - start);
}

// The whole file as UTF-8 text, without a byte-order mark.
Status ReadConfigText(const std::string& path, std::string& text) {
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) {
    return Status::Error("cannot open " + HostPath(path) + ": " + std::strerror(errno));
  }
  char buffer[4096];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0 &&
         static_cast<std::int64_t>(text.size()) <= kMaxConfigBytes) {
    text.append(buffer, read);
  }
  std::fclose(file);
  if (static_cast<std::int64_t>(text.size()) > kMaxConfigBytes) {
    return Status::Error("cannot read " + HostPath(path) + ": larger than 1 MiB");
  }
  // Notepad saves UTF-8 with a byte-order mark.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  if (!IsUtf8(text)) {
    // A file saved in the Windows code page reads as such on Windows.
    std::optional<std::string> converted = LocalCodePageToUtf8(text);
    if (!converted) return Status::Error("config.cfg is not UTF-8: " + HostPath(path));
    text = *converted;
  }
  return Status::Ok();
}

void DropTrailingBackslash(char (&root)[kPathFieldSize]) {
  std::size_t length = std::strlen(root);
  if (length > 0 && root[length - 1] == '\\') root[length - 1] = '\0';
}

// A file is present when it opens for reading. A directory does not count: the
// system's own platform cannot open one as a file.
bool CanOpenForReading(const std::string& path) {
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) return false;
  bool isFile = RegularFileSize(file).has_value();
  std::fclose(file);
  return isFile;
}

// Tries root + rest; a candidate that does not fit the field counts as absent.
bool TryCandidate(const char* root, const std::string& rest, char (&resolved)[kPathFieldSize]) {
  std::string candidate = std::string(root) + rest;
  if (candidate.size() > kPathFieldSize - 1) return false;
  if (!CanOpenForReading(candidate)) return false;
  CopyField(resolved, candidate);
  return true;
}

// rest under the first root, else under the second; resolved records the outcome
// as text.
std::optional<std::string> Resolve(const char* firstRoot, const char* secondRoot,
                                   const std::string& rest, char (&resolved)[kPathFieldSize]) {
  for (const char* root : {firstRoot, secondRoot}) {
    if (TryCandidate(root, rest, resolved)) return std::string(resolved);
  }
  CopyField(resolved, kNotFound);
  return std::nullopt;
}

}  // namespace

std::int32_t NamedMapCount() {
  std::int32_t count = 0;
  while (count < kMapNameCount && PathPieces[kPieceFirstMapName + count][0] != '\0') ++count;
  return count;
}

std::optional<std::int32_t> FindNamedMap(const std::string& name) {
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::string wanted = lower(name);
  if (wanted.size() > 4 && wanted.compare(wanted.size() - 4, 4, ".mp1") == 0) {
    wanted.resize(wanted.size() - 4);
  }
  for (std::int32_t i = 0; i < NamedMapCount(); ++i) {
    if (wanted == lower(PathPieces[kPieceFirstMapName + i])) return i;
  }
  return std::nullopt;
}

Status GamePaths::LoadConfig() {
  // The folder ends at the last separator, backslash or slash. A program started by
  // its bare name carries no folder: use the path the host knows for it.
  std::string program(exePath);
  std::size_t end = program.find_last_of("\\/");
  if (end == std::string::npos) {
    program = OwnProgramPath();
    end = program.find_last_of("\\/");
  }
  std::string folder = end == std::string::npos ? std::string() : program.substr(0, end + 1);
  return LoadConfigFile((folder + "config.cfg").c_str());
}

Status GamePaths::LoadConfigFile(const char* path) {
  firstRoot[0] = '\0';
  secondRoot[0] = '\0';
  const std::string config(path);
  if (config.size() > kPathFieldSize - 1) {
    configPath[0] = '\0';
    return Status::Error("cannot open " + HostPath(config) + ": path longer than " +
                         std::to_string(kPathFieldSize - 1) + " characters");
  }
  CopyField(configPath, config);

  std::string text;
  if (Status read = ReadConfigText(configPath, text); !read.ok()) return read;
  std::size_t at = 0;
  const std::optional<std::string> first = NextRoot(text, at);
  const std::optional<std::string> second = first ? NextRoot(text, at) : std::nullopt;
  if (!first || !second) {
    return Status::Error("cannot read " + HostPath(configPath) +
                         ": a quoted root has no closing quote");
  }
  CopyField(firstRoot, *first);
  CopyField(secondRoot, *second);

  DropTrailingBackslash(firstRoot);
  DropTrailingBackslash(secondRoot);
  return Status::Ok();
}

std::optional<std::string> GamePaths::ResolveMapFile(std::int32_t mapIndex) {
  if (mapIndex < 0 || mapIndex >= kMapNameCount) {
    CopyField(resolvedPath, kNotFound);
    return std::nullopt;
  }
  std::string rest =
      std::string(PathPieces[kPieceMaps]) + PathPieces[kPieceFirstMapName + mapIndex] + ".mp1";
  return Resolve(firstRoot, secondRoot, rest, resolvedPath);
}

std::optional<std::string> GamePaths::ResolveDeveloperFile(const char* fileName) {
  std::string rest = std::string(PathPieces[kPieceDeveloperFiles]) + "\\" + fileName;
  return Resolve(firstRoot, secondRoot, rest, resolvedPath);
}

}  // namespace common
