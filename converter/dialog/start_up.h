#pragma once

#include <string>

#include "common/status.h"

// The converter's start-up before its dialog: the program's own path into
// gamePaths.exePath, then the data roots from "config.cfg" beside it. Fails with
// one line when the path does not fit or the configuration cannot be read.
Status LoadGamePaths(const std::string& programPath);

// The same, with the roots read from configFile (a file of any name) instead when
// it is not empty.
Status LoadGamePaths(const std::string& programPath, const std::string& configFile);
