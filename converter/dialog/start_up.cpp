/*
 * Prepares what the converter needs before its dialog opens: the game paths, and the file named on
 * the command line. The program's own path is stored first, then the configuration is read, from a
 * named file or from the default one. Failures travel back as a status, and only the dialog's own
 * entry point turns one into a message.
 */
#include "converter/dialog/start_up.h"

#include <cstring>
#include <filesystem>
#include <system_error>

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
  // One place is kept for the terminating zero, so a path of exactly kPathFieldSize - 1 characters
  // still fits.
  if (programPath.size() > kPathFieldSize - 1) {
    return Status::Error("cannot use the program path " + programPath + ": longer than " +
                         std::to_string(kPathFieldSize - 1) + " characters");
  }
  // The path must be in place before LoadConfig, which is given no path of its own. The + 1 copies
  // the terminating zero too.
  std::memcpy(paths.exePath, programPath.c_str(), programPath.size() + 1);
  if (configFile.empty()) return paths.LoadConfig();
  return paths.LoadConfigFile(configFile.c_str());
}

Status ParseKarvexArguments(const std::vector<std::string>& arguments, std::string& file) {
  file.clear();
  for (const std::string& argument : arguments) {
    // This test comes first because front() must not be called on an empty string.
    if (argument.empty()) return Status::Error("karvex: an empty file name");
    if (argument.front() == '-') return Status::Error("karvex: unknown option " + argument);
    // A file that is already set marks the second name: "a.3ds b.3ds" fails and names b.3ds. After
    // an error file may still hold the first path, so it counts only when the status is ok.
    if (!file.empty()) {
      return Status::Error("karvex: one file at a time, not also " + argument);
    }
    // A name relative to the folder karvex started in keeps meaning that file once
    // the file-open dialog has been elsewhere.
    std::error_code error;
    const std::filesystem::path full =
        std::filesystem::absolute(common::FileSystemPath(argument), error);
    // When no full path can be formed, the name is kept as it was typed.
    file = error ? argument : common::PathText(full);
  }
  return Status::Ok();
}

bool LoadDialogPaths(GamePaths& paths, MessageSink& messages) {
  const Status started = LoadGamePaths(paths, OwnProgramPath());
  if (!started.ok()) messages.ShowMessage(started.message());
  return started.ok();
}

}  // namespace converter
