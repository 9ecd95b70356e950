// karvex-convert: converts one .3ds or glTF file into a model file by the conversion
// steps the converter dialog runs, without a window; --html adds the inspectors' page
// of the model.
#include <cstdio>
#include <string>
#include <vector>

#include "common/game_paths.h"
#include "common/host_file.h"
#include "converter/dialog/convert_command.h"
#include "tools/inspect/info_commands.h"

using namespace common;
using namespace converter;

int main(int argc, char** argv) {
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::string programPath = OwnProgramPath();
  if (programPath.empty() && !arguments.empty()) programPath = arguments.front();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  GamePaths paths;
  return RunConvertCommand(arguments, programPath, paths, stdout, stderr,
                           inspect::WriteModelFilePage);
}
