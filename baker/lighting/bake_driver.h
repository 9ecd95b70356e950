#pragma once

#include <memory>
#include <vector>

#include "baker/lighting/lightmaps.h"
#include "baker/lighting/patches.h"
#include "baker/lighting/shadow/shadow_search.h"
#include "baker/lighting/solvane_arguments.h"
#include "baker/map/map_data.h"
#include "common/console.h"
#include "common/game_paths.h"
#include "common/status.h"

namespace baker {

// Everything the baker owns during a run. Patches point into the MapData they were
// built from, which must outlive them and keep its polygon sets in place.
struct BakeScene {
  PatchArray patches;  // one per lit face, in baking order
  std::vector<BakeLight> lights;
  PatchTree tree;                 // built by CreatePatches
  std::vector<LightBoxes> boxes;  // one for each light that TransferLights has at once
  LightmapLayout layout;          // for BuildLightmaps
  // Started by CreatePatches, for BuildLightmaps; shared by copies of the scene.
  std::shared_ptr<GridPlacing> placing;
};

// The whole Solvane run: reads "config.cfg" beside programPath, loads map01 and the
// texture colours "radhelp.rad" from the data tree, bakes the direct light of every
// light into lightmap pages and replaces the map file, on the threads arguments ask
// for. Writes the progress lines to console. A run that stops (running out of memory
// included) returns why, after the progress lines it printed, and leaves the map
// file as it was.
common::Status RunSolvane(const char* programPath, common::GamePaths& paths, MapData& map,
                          const SolvaneArguments& arguments, common::Console& console);

}  // namespace baker
