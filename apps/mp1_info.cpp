// mp1-info MAP [--pages DIR] [--render FILE.png]: what a map holds, its lightmap
// pages as pictures and a lit view of it.
#include <string>
#include <vector>

#include "tools/inspect/info_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return inspect::RunMp1Info(arguments, stdout, stderr);
}
