// mod-info MODEL [--render FILE.png] [--frame K|all]: a model file's header and
// frames, and front, side and top views of a frame or a strip of frames.
#include <string>
#include <vector>

#include "common/host_file.h"
#include "tools/inspect/info_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return inspect::RunModInfo(arguments, stdout, stderr);
}
