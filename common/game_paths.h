#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/status.h"

namespace common {

// Width of every text field of GamePaths (NUL included) and of every path piece.
constexpr int kPathFieldSize = 256;
constexpr int kPathPieceSize = 64;
constexpr int kPathPieceCount = 45;

// Positions in PathPieces.
constexpr int kPieceDeveloperFiles = 0;
constexpr int kPieceMaps = 4;
constexpr int kPieceFirstMapName = 5;  // 30 map names follow, 0-29
constexpr int kMapNameCount = 30;
constexpr int kPieceModels = 35;
constexpr int kPieceFirstModelFolder = 36;  // six model folders, kinds 1-6

// The fixed folder and file names of the data tree.
extern const char PathPieces[kPathPieceCount][kPathPieceSize];

// The maps the table names: its map names up to the first empty one (map01 to map06).
std::int32_t NamedMapCount();
// The index (0-based) of the named map called name, with or without ".mp1", in any
// case; nullopt for any other text.
std::optional<std::int32_t> FindNamedMap(const std::string& name);
// Well-formed UTF-8: no stray continuation byte, overlong form, surrogate or value
// beyond U+10FFFF.
bool IsUtf8(const std::string& text);

// The program's own path, the two data roots from "config.cfg" and the last
// resolved path. The program's entry point owns it and hands it down.
class GamePaths {
 public:
  virtual ~GamePaths() = default;

  // Reads "config.cfg" beside exePath into firstRoot and secondRoot. Fails, naming
  // the path, when the file cannot be opened; the roots then stay empty.
  Status LoadConfig();
  // The same from a configuration file named by the caller (the converter's
  // --config); configPath becomes that path.
  Status LoadConfigFile(const char* path);
  // The path of map index 0-29 under the first root, else under the second; empty
  // when neither holds it. resolvedPath keeps the result as text, "FILE NOT FOUND"
  // when empty.
  std::optional<std::string> ResolveMapFile(std::int32_t mapIndex);
  // The same for a file of "\(Developer Files)".
  std::optional<std::string> ResolveDeveloperFile(const char* fileName);

  char exePath[kPathFieldSize] = {};
  char configPath[kPathFieldSize] = {};
  char resolvedPath[kPathFieldSize] = {};
  char firstRoot[kPathFieldSize] = {};
  char secondRoot[kPathFieldSize] = {};
};

}  // namespace common
