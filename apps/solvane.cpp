// Solvane: bakes the direct light of the data tree's first map into its lightmaps.
#include <cstdio>
#include <string>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/solvane_arguments.h"
#include "baker/map/map_data.h"
#include "common/command_line.h"
#include "common/console.h"
#include "common/host_file.h"

using namespace common;
using namespace baker;

namespace {

constexpr const char kDescription[] =
    "Bakes the direct light of Maps\\map01.mp1 of the data tree named by config.cfg\n"
    "beside the program into its lightmaps, in place, with the texture colours of\n"
    "(Developer Files)\\radhelp.rad.\n"
    "  --threads N  bake on N threads (1 to 256); by default one for each processor\n"
    "               the program may run on. The baked map is the same either way.\n";
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  SolvaneArguments parsed;
  if (Status status = ParseSolvaneArguments(arguments, parsed); !status.ok()) {
    std::fprintf(stderr, "solvane: %s\n%s\n", status.message().c_str(), kSolvaneUsage);
    return kExitUsage;
  }
  if (parsed.standard != StandardOption::None) {
    return AnswerStandardOption(parsed.standard, "solvane", kSolvaneUsage, kDescription, stdout);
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
  return RunSolvane(programPath.c_str(), gamePaths, mapData, parsed, console);
}
