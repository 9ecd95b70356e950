// mp1-gen DIR: writes the demo data tree (config.cfg, the demo map, the texture
// colours and the empty model folders) into DIR.
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/host_file.h"
#include "tools/mapbuild/data_tree.h"
#include "tools/mapbuild/map_builder.h"

using common::AnswerStandardOption;
using common::FindStandardOption;
using common::ProgramArguments;
using common::StandardOption;
using common::Status;

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  const std::vector<std::string> options(arguments.begin() + (arguments.empty() ? 0 : 1),
                                         arguments.end());
  if (StandardOption option = FindStandardOption(options); option != StandardOption::None) {
    return AnswerStandardOption(
        option, "mp1-gen", "usage: mp1-gen DIR",
        "Writes the demo data tree into DIR: config.cfg, Maps\\map01.mp1, the texture\n"
        "colours and the empty model folders.\n",
        stdout);
  }
  // A folder is made wherever the argument points, so an option is not taken for one.
  if (arguments.size() != 2 || arguments[1].empty() || arguments[1][0] == '-') {
    std::fprintf(stderr, "usage: mp1-gen DIR\n");
    return 2;
  }
  Status status = mapbuild::WriteDataTree(arguments[1]);
  if (!status.ok()) {
    std::fprintf(stderr, "mp1-gen: %s\n", status.message().c_str());
    return 1;
  }
  mapbuild::Map demo = mapbuild::DemoMap();
  std::printf("Wrote the data tree in %s: map01.mp1 with %zu areas, %d lit faces, %zu lights\n",
              arguments[1].c_str(), demo.areas.size(), mapbuild::LitFaceCount(demo),
              demo.lights.size());
  return 0;
}
