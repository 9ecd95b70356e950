#pragma once

#include <string>

#include "common/status.h"

namespace mapbuild {

// Writes the demo data tree into folder (created when missing):
//   config.cfg naming the folder, made absolute, as both data roots;
//   Maps/map01.mp1, the demo map;
//   (Developer Files)/radhelp.rad, 300 texture colours;
//   (Developer Files)/Models/<kind>.mod, the six model folders, empty.
// A folder whose absolute path holds whitespace cannot be a data root and is refused.
common::Status WriteDataTree(const std::string& folder);

}  // namespace mapbuild
