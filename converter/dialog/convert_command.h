#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/game_paths.h"
#include "common/status.h"

namespace converter {

// The headless converter, karvex-convert: one .3ds or glTF file converted by the
// steps of a Conversion (load, measure, size, name, save), with the choices the
// dialog offers given as options.
//
//   karvex-convert [--config FILE] [--frames default|one|every] [--no-bounding-box]
//                  [--size X Y Z] [--name NAME] [--static] [--animation NAME|INDEX]
//                  [--fps N] [--html FILE.html] [--quiet] KIND FILE...
//
// Several files are converted one after the other, each as the only one would be,
// with one line for each (its model file, or why not) and a summary.

enum class FrameChoice { Default, One, Every };

struct ConvertRequest {
  std::string configFile;  // empty: "config.cfg" beside the program
  FrameChoice frames = FrameChoice::Default;
  bool noBoundingBox = false;  // the kind's bounding-box flag cleared
  // The model's new size in centimetres, each axis as given.
  std::optional<std::array<float, 3>> newSize;
  std::optional<std::string> name;  // a name CheckModelName gave
  bool staticScene = false;         // a file without animation is a static model
  // glTF only: the animation used (default: the first) and the frames per second.
  std::optional<std::string> animation;
  std::optional<std::uint32_t> fps;
  std::string pageFile;         // --html: where the saved model's 3D page goes
  std::uint32_t modelKind = 0;  // 1-6
  bool quiet = false;           // --quiet: the reader's console lines are dropped
  // Every file given; sourcePath is the one converted.
  std::vector<std::string> sourcePaths;
  std::string sourcePath;
};

extern const char kConvertUsage[];
extern const char kConvertDescription[];

// The arguments after the program name.
common::Status ParseConvertArguments(const std::vector<std::string>& arguments,
                                     ConvertRequest& request);

// Reads the data roots into paths: from configFile when given (a file of any name),
// else from "config.cfg" beside programPath.
common::Status LoadConvertConfig(common::GamePaths& paths, const std::string& programPath,
                                 const std::string& configFile);

// Converts the request's file on the data roots of paths: loads it (a file without
// animation only with staticScene), measures the frames asked for, applies the new
// size and saves the model of the request's kind and name into the kind's folder.
// Prints the reader's lines, the original and new sizes and the frames used to
// out; modelPath gets the path of the file written on this host. A failure is the
// error, worded as the dialog words it.
// The reader's own lines go to readerLines when given, else to out.
common::Status RunConversion(const common::GamePaths& paths, const ConvertRequest& request,
                             common::Console& out, std::string& modelPath,
                             common::Console* readerLines = nullptr);

// Writes the page of the model file saved at modelPath to pageFile, saying so on
// out: the inspectors' WriteModelFilePage, handed in by the program.
using ModelPageWriter = std::function<common::Status(const std::string& modelPath,
                                                     const std::string& pageFile, std::FILE* out)>;

// The whole program on the data roots it reads into paths; returns its exit code.
// Success ends with the model file's full path as the last line on out; a failure
// (running out of memory among them) prints one line, "karvex-convert: ...", to
// err and gives 1, or 2 for arguments it cannot use. --help and --version are
// answered on out. With --html, writePage writes the saved model's page before
// that last line; a page that cannot be written fails the command, the model file
// staying saved. With several files (a pattern such as *.3ds is expanded on
// Windows, whose shell leaves it), each gives one line, the path of its model file
// on out or why not on err, then a summary on out; any failure gives 1.
int RunConvertCommand(const std::vector<std::string>& arguments, const std::string& programPath,
                      common::GamePaths& paths, std::FILE* out, std::FILE* err,
                      const ModelPageWriter& writePage = nullptr);

}  // namespace converter
