// mp1-info MAP [--pages DIR] [--render FILE.png]: what a map holds, its lightmap
// pages as pictures and a lit view of it.
#include <string>
#include <vector>

#include "common/host_file.h"
#include "tools/inspect/info_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return inspect::RunMp1Info(arguments, stdout, stderr);
}
