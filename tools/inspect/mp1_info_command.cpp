// mp1-info: a map's summary, its lightmap pages, a lit view of it and its 3D page.
#include <memory>

#include "common/host_file.h"
#include "tools/inspect/html_page.h"
#include "tools/inspect/info_commands.h"
#include "tools/inspect/map_inspect.h"

using common::HostPath;
using common::Status;

using baker::MapData;
using baker::ReadLightmapBlock;

namespace inspect {

// Runs the mp1-info command: it parses the arguments, loads the map and its lightmap block, prints
// the summary and then writes the page images, the lit view and the 3D page, as far as each was
// asked for. The three outputs don't depend on each other, but they run in that order and the
// first failure ends the command, so later ones are not tried. Wrong arguments give kExitUsage,
// any failed Status kExitFailure.
const char kMp1InfoUsage[] =
    "usage: mp1-info MAP [--pages DIR] [--render FILE.png] [--html FILE.html]";

namespace {

struct Mp1Request {
  std::string map;
  std::string pagesFolder;
  std::string renderFile;
  std::string pageFile;
};

// Returns the field of request that the option fills, or null when the argument is no option with
// a value. ParseArguments writes through the pointer, so a new option of this kind needs only a
// field and a line here, besides its use.
std::string* OptionValue(const std::string& option, Mp1Request& request) {
  if (option == "--pages") return &request.pagesFolder;
  if (option == "--render") return &request.renderFile;
  if (option == "--html") return &request.pageFile;
  return nullptr;
}

// The name of the file without its folder, for the page's title.
std::string FileName(const std::string& path) {
  // Both separators count on every platform, so "maps\a/b.mp1" gives "b.mp1". A path without
  // either comes back whole.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ParseArguments(const std::vector<std::string>& arguments, Mp1Request& request,
                    std::string& problem) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (std::string* value = OptionValue(argument, request); value != nullptr) {
      // The value must be there and not empty, because an empty field in the request means that
      // the option was not given.
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        problem = argument + " needs a value";
        return false;
      }
      *value = arguments[++i];
    } else if (argument.size() > 1 && argument[0] == '-') {
      problem = "unknown option " + argument;
      return false;
    } else if (request.map.empty() && !argument.empty()) {
      // The first argument that is no option becomes the map, and a second one is refused. A lone
      // "-" counts as a name.
      request.map = argument;
    } else {
      problem = "one map only";
      return false;
    }
  }
  if (request.map.empty()) problem = "no map given";
  return problem.empty();
}

}  // namespace

int RunMp1Info(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  Mp1Request request;
  std::string problem;
  if (!ParseArguments(arguments, request, problem)) {
    std::fprintf(err, "mp1-info: %s; %s\n", problem.c_str(), kMp1InfoUsage);
    return kExitUsage;
  }
  // Prints the status and returns the exit code, so that each step below can fail in one
  // statement.
  auto fail = [err](const Status& status) {
    std::fprintf(err, "mp1-info: %s\n", status.message().c_str());
    return kExitFailure;
  };

  // MapData holds a page table and names; it lives on the heap.
  auto map = std::make_unique<MapData>();
  // Load takes no path, so the name has to be set before it.
  map->SetFileName(request.map.c_str());
  if (Status loaded = map->Load(); !loaded.ok()) return fail(loaded);
  bool baked = false;
  // Reads into the map just loaded and sets baked, which decides whether the summary has any page
  // figures.
  if (Status block = ReadLightmapBlock(*map, baked); !block.ok()) return fail(block);

  PrintMapSummary(SummariseMap(*map, baked), request.map, out);
  if (!request.pagesFolder.empty()) {
    if (Status written = WritePageImages(*map, request.pagesFolder); !written.ok()) {
      return fail(written);
    }
    std::fprintf(out, "wrote %d lightmap page%s to %s\n", map->pageCount,
                 map->pageCount == 1 ? "" : "s", HostPath(request.pagesFolder).c_str());
  }
  if (!request.renderFile.empty()) {
    const MapPicture picture = RenderMap(*map);
    if (Status written = WritePng(picture.image, request.renderFile); !written.ok()) {
      return fail(written);
    }
    // Faces left out don't make the command fail; they are only reported, after the picture has
    // been written.
    if (picture.facesLeftOut > 0) {
      std::fprintf(out, "faces left out of the view (corners that are not vertices): %lld\n",
                   static_cast<long long>(picture.facesLeftOut));
    }
    std::fprintf(out, "wrote the view from above and at an angle (%d x %d) to %s\n",
                 picture.image.width, picture.image.height, HostPath(request.renderFile).c_str());
  }
  if (!request.pageFile.empty()) {
    // MapPage returns its count through this variable. It is kept apart from the view's count
    // because the page also leaves out faces with corners that are not finite, so the two can
    // differ.
    std::int64_t facesLeftOut = 0;
    const std::string page = MapPage(*map, FileName(request.map), facesLeftOut);
    if (Status written = WritePage(page, request.pageFile); !written.ok()) return fail(written);
    if (facesLeftOut > 0) {
      std::fprintf(
          out, "faces left out of the page (corners that are not vertices or not finite): %lld\n",
          static_cast<long long>(facesLeftOut));
    }
    std::fprintf(out, "wrote the 3D page of the map to %s\n", HostPath(request.pageFile).c_str());
  }
  return 0;
}

}  // namespace inspect
