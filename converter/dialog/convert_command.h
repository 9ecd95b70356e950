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

// The headless converter, karvex-convert: one .3ds file converted by the converter
// dialog itself, its buttons clicked as a user would click them.
//
//   karvex-convert [--config FILE] [--frames default|one|every] [--no-bounding-box]
//                  [--size X Y Z] [--name NAME] [--static] [--html FILE.html] KIND FILE.3ds

enum class FrameChoice { Default, One, Every };

struct ConvertRequest {
  std::string configFile;  // empty: "config.cfg" beside the program
  FrameChoice frames = FrameChoice::Default;
  bool noBoundingBox = false;
  // The new size typed into 1015-1017 (centimetres), the sizes unlinked first.
  std::optional<std::array<std::string, 3>> newSize;
  std::optional<std::string> name;  // typed into 1002
  bool staticScene = false;         // Yes when asked about a file without animation
  std::string pageFile;             // --html: where the saved model's 3D page goes
  std::uint32_t modelKind = 0;      // 1-6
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

// Drives a ConverterDialog on the data roots of paths: the kind button of the request, the
// bounding-box check box, Load with the request's file (answering the question about a file without
// animation with staticScene), the frames button when the request asks for other
// frames than the load chose, the new sizes and the name, and Save. Prints the
// reader's lines, the original and new sizes and the frames used to out; modelPath
// gets the path of the file written on this host. A message of the dialog comes
// back as the error.
common::Status RunConversion(const common::GamePaths& paths, const ConvertRequest& request,
                             common::Console& out, std::string& modelPath);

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
// staying saved.
int RunConvertCommand(const std::vector<std::string>& arguments, const std::string& programPath,
                      common::GamePaths& paths, std::FILE* out, std::FILE* err,
                      const ModelPageWriter& writePage = nullptr);

}  // namespace converter
