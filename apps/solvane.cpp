// Solvane: bakes the direct light of the data tree's first map into its lightmaps.
#include <cstdio>
#include <string>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/map/map_data.h"
#include "common/command_line.h"
#include "common/console.h"
#include "common/host_file.h"

using namespace common;
using namespace baker;

namespace {

constexpr const char kUsage[] = "usage: solvane";
constexpr const char kDescription[] =
    "Bakes the direct light of Maps\\map01.mp1 of the data tree named by config.cfg\n"
    "beside the program into its lightmaps, in place, with the texture colours of\n"
    "(Developer Files)\\radhelp.rad. It takes no arguments.\n";
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  for (const std::string& argument : arguments) {
    // Anything else would be taken for nothing and bake the map: refused instead.
    if (argument != "--help" && argument != "--version") {
      std::fprintf(stderr, "solvane: unknown argument %s\n%s\n", argument.c_str(), kUsage);
      return kExitUsage;
    }
  }
  if (StandardOption option = FindStandardOption(arguments); option != StandardOption::None) {
    return AnswerStandardOption(option, "solvane", kUsage, kDescription, stdout);
  }
  StandardOutput console;
  GamePaths gamePaths;
  MapData mapData;
#if defined(_WIN32)
  // argv holds the program's path in the local code page, which cannot spell every
  // folder name; the host's own record of it can.
  const std::string programPath = OwnProgramPath();
#else
  const std::string programPath = argc > 0 ? argv[0] : "";
#endif
  return RunSolvane(programPath.c_str(), gamePaths, mapData, console);
}
