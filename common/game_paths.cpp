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

// Reads the next whitespace-delimited word; an empty result means end of file.
std::string NextWord(std::FILE* file) {
  int c = std::fgetc(file);
  while (c != EOF && std::isspace(static_cast<unsigned char>(c))) c = std::fgetc(file);
  std::string word;
  while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) {
    word.push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  return word;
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
    return Status::Error("cannot open " + config + ": path longer than " +
                         std::to_string(kPathFieldSize - 1) + " characters");
  }
  CopyField(configPath, config);

  std::FILE* file = OpenFile(configPath, "rt");
  if (file == nullptr) {
    return Status::Error(std::string("cannot open ") + configPath + ": " + std::strerror(errno));
  }
  CopyField(firstRoot, NextWord(file));
  CopyField(secondRoot, NextWord(file));
  std::fclose(file);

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
