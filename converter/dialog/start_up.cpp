/*
 * Puts the program's own path into paths.exePath and then loads the configuration, handing the
 * first failure back as a Status. LoadDialogPaths does this for the running program and shows the
 * failure's text.
 */
#include "converter/dialog/start_up.h"

#include <cstring>

#include "common/host_file.h"
#include "converter/dialog/dialog_platform.h"

using common::GamePaths;
using common::kPathFieldSize;
using common::OwnProgramPath;
using common::Status;

namespace converter {

Status LoadGamePaths(GamePaths& paths, const std::string& programPath) {
  return LoadGamePaths(paths, programPath, std::string());
}

Status LoadGamePaths(GamePaths& paths, const std::string& programPath,
                     const std::string& configFile) {
  if (programPath.empty()) return Status::Error("cannot find the program's own path");
  // One place of the field is kept for the terminating zero, so a path of exactly kPathFieldSize -
  // 1 characters still fits.
  if (programPath.size() > kPathFieldSize - 1) {
    return Status::Error("cannot use the program path " + programPath + ": longer than " +
                         std::to_string(kPathFieldSize - 1) + " characters");
  }
  // Must come before LoadConfig, which finds config.cfg beside the path stored here.
  std::memcpy(paths.exePath, programPath.c_str(), programPath.size() + 1);
  if (configFile.empty()) return paths.LoadConfig();
  return paths.LoadConfigFile(configFile.c_str());
}

bool LoadDialogPaths(GamePaths& paths, MessageSink& messages) {
  const Status started = LoadGamePaths(paths, OwnProgramPath());
  if (!started.ok()) messages.ShowMessage(started.message());
  return started.ok();
}

}  // namespace converter
