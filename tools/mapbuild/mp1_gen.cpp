// mp1-gen [--force] DIR [--rooms N]: writes the demo data tree (config.cfg, the demo
// map, the texture colours and the empty model folders) into DIR; --rooms makes its
// map the rooms map of N rooms with a light each instead, standing on y, for trying
// large levels. A folder that already holds a data tree is only overwritten with
// --force.
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/host_file.h"
#include "tools/mapbuild/data_tree.h"
#include "tools/mapbuild/map_builder.h"

using common::AnswerStandardOption;
using common::FindStandardOption;
using common::HostPath;
using common::ProgramArguments;
using common::StandardOption;
using common::Status;

namespace {

constexpr const char kUsage[] = "usage: mp1-gen [--force] DIR [--rooms N]";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<std::string> options(arguments.begin() + (arguments.empty() ? 0 : 1),
                                   arguments.end());
  if (StandardOption option = FindStandardOption(options); option != StandardOption::None) {
    const std::string description =
        "Writes the demo data tree into DIR: config.cfg, " + HostPath("Maps\\map01.mp1") +
        ", the texture\ncolours and the empty model folders. A folder that already holds a\n"
        "config.cfg, a map or radhelp.rad is left alone unless --force is given.\n"
        "--rooms N makes the map N rooms of about 190 lit faces with a light each.\n";
    return AnswerStandardOption(option, "mp1-gen", kUsage, description.c_str(), stdout);
  }
  const bool force = !options.empty() && options.front() == "--force";
  if (force) options.erase(options.begin());
  int rooms = 0;
  const bool roomsGiven = options.size() == 3 && options[1] == "--rooms";
  if (roomsGiven) {
    const std::string& count = options[2];
    if (!count.empty() && count.size() <= 4 &&
        count.find_first_not_of("0123456789") == count.npos) {
      rooms = std::stoi(count);
    }
    if (rooms < 1) {
      std::fprintf(stderr, "%s\n", kUsage);
      return 2;
    }
    options.resize(1);
  }
  // A folder is made wherever the argument points, so an option is not taken for one.
  if (options.size() != 1 || options[0].empty() || options[0][0] == '-') {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  const std::string& folder = options[0];
  if (const std::string existing = mapbuild::FindDataTreeFile(folder);
      !force && !existing.empty()) {
    std::fprintf(stderr, "mp1-gen: %s already holds a data tree (%s); --force replaces it\n",
                 folder.c_str(), existing.c_str());
    return 1;
  }
  Status status = mapbuild::WriteDataTree(folder);
  if (!status.ok()) {
    std::fprintf(stderr, "mp1-gen: %s\n", status.message().c_str());
    return 1;
  }
  mapbuild::Map demo = roomsGiven ? mapbuild::RoomsMap(rooms, rooms) : mapbuild::DemoMap();
  if (roomsGiven) {
    mapbuild::StandOnY(demo);
    status = mapbuild::WriteMapFile(demo, folder + "/Maps/map01.mp1");
    if (!status.ok()) {
      std::fprintf(stderr, "mp1-gen: %s\n", status.message().c_str());
      return 1;
    }
  }
  std::printf("Wrote the data tree in %s: map01.mp1 with %zu areas, %d lit faces, %zu lights\n",
              folder.c_str(), demo.areas.size(), mapbuild::LitFaceCount(demo), demo.lights.size());
  return 0;
}
