// Solvane: bakes the direct light of the data tree's first map into its lightmaps.
#include "baker/lighting/bake_driver.h"
#include "common/host_file.h"

int main(int argc, char** argv) {
#if defined(_WIN32)
  // argv holds the program's path in the local code page, which cannot spell every
  // folder name; the host's own record of it can.
  (void)argc;
  (void)argv;
  const std::string programPath = OwnProgramPath();
#else
  const std::string programPath = argc > 0 ? argv[0] : "";
#endif
  return RunSolvane(programPath.c_str(), gamePaths, mapData);
}
