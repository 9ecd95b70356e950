// Solvane: bakes the direct light of a map of the data tree into its lightmaps.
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

// The paths as the host spells them.
std::string Description() {
  return "Bakes the direct light of a map of the data tree named by config.cfg beside the\n"
         "program into its lightmaps, in place, with the texture colours of\n" +
         HostPath("(Developer Files)\\radhelp.rad") +
         ".\n"
         "  --map N|NAME  the map: 1 to 6 or map01 to map06 (default: " +
         HostPath("Maps\\map01.mp1") +
         ")\n"
         "  --threads N   bake on N threads (1 to 256); by default one for each processor\n"
         "                the program may run on. The baked map is the same either way.\n"
         "  --extra K     give each lumel the mean of K x K sub-samples (K 1, 2 or 4) moved\n"
         "                onto its face: smoother shadow edges, no light from behind walls.\n"
         "  --bounce N    add N steps (0 to 8) of light bounced off the faces, tinted by\n"
         "                their texture colours; bakes the direct light as --extra 1 does\n"
         "                unless --extra is given.\n"
         "  --ambient S   multiply the colour every lumel starts from by S (0 to 1, default\n"
         "                1); with --bounce, a smaller S leaves more to the bounced light.\n";
}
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
    return AnswerStandardOption(parsed.standard, "solvane", kSolvaneUsage, Description().c_str(),
                                stdout);
  }
  StandardOutput console;
  GamePaths gamePaths;
  MapData mapData;
  // The host's own record of the program's path: argv holds it in the local code
  // page on Windows, which cannot spell every folder name, and a symbolic link's
  // path elsewhere, while config.cfg lies beside the program itself.
  std::string programPath = OwnProgramPath();
  if (programPath.empty() && argc > 0) programPath = argv[0];
  int exitCode = 0;
  if (Status status = RunSolvane(programPath.c_str(), gamePaths, mapData, parsed, console);
      !status.ok()) {
    std::fprintf(stderr, "solvane: %s\n", status.message().c_str());
    exitCode = 1;
  }
  // Started by double-click, its console window would close before it can be read.
  if (OwnsItsConsole()) {
    console.Print("\nPress Enter to close this window.\n");
    console.Flush();
    std::getchar();
  }
  return exitCode;
}
