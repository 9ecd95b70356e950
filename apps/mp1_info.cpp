// mp1-info MAP [--pages DIR] [--render FILE.png] [--html FILE.html]: what a map
// holds, its lightmap pages as pictures, a lit view of it and a 3D page.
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
        option, "mp1-info", inspect::kMp1InfoUsage,
        "Prints what a map holds (areas, parts, groups, objects, polygon sets, faces,\n"
        "lights and lightmap pages); --pages writes each lightmap page as a picture,\n"
        "--render draws the map from above and at an angle, --html writes a web page\n"
        "that shows it in 3D, to walk through with its lightmaps.\n",
        stdout);
  }
  return inspect::RunMp1Info(arguments, stdout, stderr);
}
