#pragma once

#include <string>
#include <vector>

#include "common/game_paths.h"
#include "common/status.h"

namespace converter {

class MessageSink;

// The converter's start-up before its dialog: the program's own path into
// paths.exePath, then the data roots from "config.cfg" beside it. Fails with one
// line when the path does not fit or the configuration cannot be read.
common::Status LoadGamePaths(common::GamePaths& paths, const std::string& programPath);

// The same, with the roots read from configFile (a file of any name) instead when
// it is not empty.
common::Status LoadGamePaths(common::GamePaths& paths, const std::string& programPath,
                             const std::string& configFile);

// The dialog program's start-up: the paths from "config.cfg" beside the program
// itself. A failure is shown in a message; false then, and the program ends with 1.
bool LoadDialogPaths(common::GamePaths& paths, MessageSink& messages);

// What `karvex --help` prints, on every platform.
constexpr const char kKarvexUsage[] = "usage: karvex [FILE]";
constexpr const char kKarvexDescription[] =
    "Opens the converter dialog: pick the kind of model, load a .3ds file, check the\n"
    "sizes, the name and the frames, and save the model file into the kind's folder of\n"
    "the data tree named by config.cfg beside the program. A FILE given (or dropped on\n"
    "the program or its dialog) is loaded at once. karvex-convert does the same without\n"
    "a window.\n";
// The exit code of a command line karvex does not take.
constexpr int kKarvexExitUsage = 2;

// The file that karvex's arguments (without the program name, --help and
// --version answered before) name, as a full path; empty when they name none. An
// option, an empty name or a second file is an error that says so.
common::Status ParseKarvexArguments(const std::vector<std::string>& arguments, std::string& file);

}  // namespace converter
