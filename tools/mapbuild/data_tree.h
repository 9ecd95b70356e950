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

// The first file of a data tree that folder already holds (its config.cfg, a map in
// Maps/, (Developer Files)/radhelp.rad), as a host path; empty when it holds none.
std::string FindDataTreeFile(const std::string& folder);

}  // namespace mapbuild
