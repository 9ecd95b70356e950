#pragma once

#include "baker/lighting/solvane_arguments.h"
#include "baker/map/map_data.h"
#include "common/console.h"
#include "common/game_paths.h"

namespace baker {

// The whole Solvane run: reads "config.cfg" beside programPath, loads map01 and the
// texture colours "radhelp.rad" from the data tree, bakes the direct light of every
// light into lightmap pages and replaces the map file, on the threads arguments ask
// for. Writes the progress lines to console and a failure as one line on standard
// error. Returns the exit code: 0 after a completed run, 1 when the run stopped
// (running out of memory included); a stopped run leaves the map file as it was.
int RunSolvane(const char* programPath, common::GamePaths& paths, MapData& map,
               const SolvaneArguments& arguments, common::Console& console);

}  // namespace baker
