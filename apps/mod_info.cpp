// mod-info MODEL [--render FILE.png] [--frame K|all]: a model file's header and
// frames, and front, side and top views of a frame or a strip of frames.
#include <string>
#include <vector>

#include "tools/inspect/info_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return inspect::RunModInfo(arguments, stdout, stderr);
}
