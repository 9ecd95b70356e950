#include "converter/dialog/start_up.h"

#include <cstring>

#include "common/game_paths.h"

Status LoadGamePaths(const std::string& programPath) {
  return LoadGamePaths(programPath, std::string());
}

Status LoadGamePaths(const std::string& programPath, const std::string& configFile) {
  if (programPath.empty()) return Status::Error("cannot find the program's own path");
  if (programPath.size() > kPathFieldSize - 1) {
    return Status::Error("cannot use the program path " + programPath + ": longer than " +
                         std::to_string(kPathFieldSize - 1) + " characters");
  }
  std::memcpy(gamePaths.exePath, programPath.c_str(), programPath.size() + 1);
  if (configFile.empty()) return gamePaths.LoadConfig();
  return gamePaths.LoadConfigFile(configFile.c_str());
}
