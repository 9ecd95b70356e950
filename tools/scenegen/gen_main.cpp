// 3ds-gen DIR: writes DIR/walker.3ds, a small animated scene.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/command_line.h"
#include "common/host_file.h"
#include "tools/scenegen/walker_scene.h"

using common::AnswerStandardOption;
using common::FileSystemPath;
using common::FindStandardOption;
using common::ProgramArguments;
using common::StandardOption;
using common::Status;

// Exits with 0 once the scene is written, 1 when the folder or file fails, and 2 on wrong usage.
// Only the finished path goes to standard output; errors go to standard error.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  // Skips the program name. The check for an empty list keeps the start from passing the end.
  const std::vector<std::string> options(arguments.begin() + (arguments.empty() ? 0 : 1),
                                         arguments.end());
  // Handled before the argument count is checked, so a standard option needs no DIR.
  if (StandardOption option = FindStandardOption(options); option != StandardOption::None) {
    return AnswerStandardOption(option, "3ds-gen", "usage: 3ds-gen DIR",
                                "Writes DIR/walker.3ds, a small animated scene.\n", stdout);
  }
  // A folder is made wherever the argument points, so an option is not taken for one.
  if (arguments.size() != 2 || arguments[1].empty() || arguments[1][0] == '-') {
    std::fprintf(stderr, "usage: 3ds-gen DIR\n");
    return 2;
  }
  const std::string& dir = arguments[1];
  std::error_code error;
  // Parent folders are made too, and an existing folder leaves error clear.
  std::filesystem::create_directories(FileSystemPath(dir), error);
  if (error) {
    std::fprintf(stderr, "3ds-gen: cannot make %s: %s\n", dir.c_str(), error.message().c_str());
    return 1;
  }
  // A DIR of "out" gives "out/walker.3ds", which is also the text printed at the end.
  const std::string path = dir + "/walker.3ds";
  if (Status written = scenegen::WalkerScene().writeTo(path); !written.ok()) {
    std::fprintf(stderr, "3ds-gen: %s\n", written.message().c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}
