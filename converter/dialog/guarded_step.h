#pragma once

#include <functional>

#include "common/console.h"
#include "common/status.h"

namespace converter {

// Runs a step of the converter (a load, a measure, a save). A failure's console
// lines (the reader's fatal cases) are written to console before it comes back as
// the step's error, as the console program shows them. Memory running out in the
// step ends it with "Not enough memory, bazzeg!" on the console and the error "out
// of memory".
common::Status RunGuardedStep(common::Console& console,
                              const std::function<common::Status()>& step);

}  // namespace converter
