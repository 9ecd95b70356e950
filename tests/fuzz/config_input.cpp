/*
 * Feeds one input to GamePaths as its config file, resolves a few names from the result and traps
 * if a path field has lost its terminator.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "common/game_paths.h"
#include "tests/fuzz/fuzz_inputs.h"

using namespace common;

void RunConfigInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = FuzzScratchDir();
  if (WriteScratchInput("config.cfg", data, size).empty()) return;

  GamePaths paths;
  // The executable's path points into the scratch folder, beside the config.cfg just written.
  std::snprintf(paths.exePath, sizeof paths.exePath, "%s/solvane", dir.c_str());
  (void)paths.LoadConfig();
  paths.ResolveMapFile(0);
  paths.ResolveMapFile(29);
  paths.ResolveDeveloperFile("radhelp.rad");
  // Every field stays a terminated string within its width.
  for (const char* field :
       {paths.configPath, paths.firstRoot, paths.secondRoot, paths.resolvedPath}) {
    if (std::memchr(field, 0, kPathFieldSize) == nullptr) __builtin_trap();
  }
}
