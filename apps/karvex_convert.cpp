// karvex-convert: converts one .3ds file into a model file through the converter
// dialog's logic, without a window.
#include <cstdio>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "converter/dialog/convert_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string programPath = OwnProgramPath();
  if (programPath.empty() && argc > 0) programPath = argv[0];
  return RunConvertCommand(arguments, programPath, stdout, stderr);
}
