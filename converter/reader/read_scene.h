#pragma once

#include <string>

#include "common/console.h"
#include "common/status.h"

namespace converter {

struct SceneStore;
struct ReaderState;

// Reads a .3ds file into store, writing the reader's lines to console. A file that
// cannot be opened, is not a .3ds file or exceeds the reader's limits is a failure
// (with the console lines of the case, if any). Running out of memory throws
// std::bad_alloc. Either way the store is left without a scene.
common::Status ReadScene(const std::string& path, SceneStore& store, ReaderState& state,
                         common::Console& console);

}  // namespace converter
