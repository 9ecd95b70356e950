// Solvane: bakes the direct light of the data tree's first map into its lightmaps.
#include "baker/lighting/bake_driver.h"

int main(int argc, char** argv) {
  return RunSolvane(argc > 0 ? argv[0] : "", gamePaths, mapData);
}
