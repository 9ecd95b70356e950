// mp1-gen DIR [--rooms N]: writes the demo data tree (config.cfg, the demo map, the
// texture colours and the empty model folders) into DIR; --rooms makes its map the
// rooms map of N rooms with a light each instead, standing on y, for trying large
// levels.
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

namespace {

const char kUsage[] = "usage: mp1-gen DIR [--rooms N]";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  const std::vector<std::string> options(arguments.begin() + (arguments.empty() ? 0 : 1),
                                         arguments.end());
  if (StandardOption option = FindStandardOption(options); option != StandardOption::None) {
    return AnswerStandardOption(
        option, "mp1-gen", kUsage,
        "Writes the demo data tree into DIR: config.cfg, Maps\\map01.mp1, the texture\n"
        "colours and the empty model folders. --rooms N makes the map N rooms of about\n"
        "190 lit faces with a light each.\n",
        stdout);
  }
  // A folder is made wherever the argument points, so an option is not taken for one.
  int rooms = 0;
  const bool roomsGiven = arguments.size() == 4 && arguments[2] == "--rooms";
  if (roomsGiven) {
    const std::string& count = arguments[3];
    if (count.empty() || count.size() > 4 || count.find_first_not_of("0123456789") != count.npos) {
      rooms = 0;
    } else {
      rooms = std::stoi(count);
    }
  }
  if ((arguments.size() != 2 && !roomsGiven) || (roomsGiven && rooms < 1) || arguments[1].empty() ||
      arguments[1][0] == '-') {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  Status status = mapbuild::WriteDataTree(arguments[1]);
  if (!status.ok()) {
    std::fprintf(stderr, "mp1-gen: %s\n", status.message().c_str());
    return 1;
  }
  mapbuild::Map demo = roomsGiven ? mapbuild::RoomsMap(rooms, rooms) : mapbuild::DemoMap();
  if (roomsGiven) {
    mapbuild::StandOnY(demo);
    status = mapbuild::WriteMapFile(demo, arguments[1] + "/Maps/map01.mp1");
    if (!status.ok()) {
      std::fprintf(stderr, "mp1-gen: %s\n", status.message().c_str());
      return 1;
    }
  }
  std::printf("Wrote the data tree in %s: map01.mp1 with %zu areas, %d lit faces, %zu lights\n",
              arguments[1].c_str(), demo.areas.size(), mapbuild::LitFaceCount(demo),
              demo.lights.size());
  return 0;
}
