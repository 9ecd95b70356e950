// mod-info MODEL [--render FILE.png] [--frame K|all] [--html FILE.html]: a model
// file's header and frames, front, side and top views of a frame or a strip of
// frames, and a 3D page.
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/host_file.h"
#include "tools/inspect/info_commands.h"

using namespace common;

int main(int argc, char** argv) {
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  if (StandardOption option = FindStandardOption(arguments); option != StandardOption::None) {
    return AnswerStandardOption(
        option, "mod-info", inspect::kModInfoUsage,
        "Prints a model file's header and the faces and vertices of each frame; --render\n"
        "draws frame K (or a strip of frames) from the front, the side and the top;\n"
        "--html writes a web page that shows the model in 3D, playing its frames.\n",
        stdout);
  }
  return inspect::RunModInfo(arguments, stdout, stderr);
}
