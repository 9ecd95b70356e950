// The baker's driver: the stages of a Solvane run in their fixed order, with the
// progress lines the program prints.

#include "baker/lighting/bake_driver.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "baker/lighting/bounce/bounce.h"
#include "baker/lighting/light_transfer.h"
#include "baker/lighting/parallel_for.h"
#include "common/host_file.h"

using common::AtomicFile;
using common::Console;
using common::GamePaths;
using common::HostPath;
using common::kPathFieldSize;
using common::kPieceDeveloperFiles;
using common::kPieceFirstMapName;
using common::kPieceMaps;
using common::PathPieces;
using common::Status;

namespace baker {

namespace {

constexpr const char* kColourFileName = "radhelp.rad";

Status NotFound(const GamePaths& paths, const std::string& piece) {
  return Status::Error("cannot find " + HostPath(piece) + " under either data root (" +
                       HostPath(paths.firstRoot) + ", " + HostPath(paths.secondRoot) + ")");
}

// Percentage shown before light index (counted from 0) of count lights.
std::uint32_t LightPercentage(std::uint32_t index, std::uint32_t count) {
  // A lone light has index 0, for which the formula below would give 0; it shows 100 instead.
  // Several lights never reach 100: four of them show 0, 25, 50 and 75.
  if (count == 1) return 100;
  // The 64-bit constant widens the product, which would wrap in 32 bits once index passed about
  // 42.9 million. A count of 0 would divide by zero, but the loop in Bake then makes no call.
  return static_cast<std::uint32_t>(100ull * index / count);
}

Status LoadFiles(const char* programPath, std::int32_t mapIndex, GamePaths& paths, MapData& map) {
  if (std::strlen(programPath) > kPathFieldSize - 1) {
    return Status::Error("the program path is longer than " + std::to_string(kPathFieldSize - 1) +
                         " characters: " + programPath);
  }
  std::strcpy(paths.exePath, programPath);
  Status status = paths.LoadConfig();
  if (!status.ok()) return status;

  const std::optional<std::string> mapFile = paths.ResolveMapFile(mapIndex);
  if (!mapFile) {
    return NotFound(paths, std::string(PathPieces[kPieceMaps]) +
                               PathPieces[kPieceFirstMapName + mapIndex] + ".mp1");
  }
  // A map that cannot be replaced is found now, not after its bake.
  if (Status replaceable = AtomicFile::CheckReplaceable(*mapFile); !replaceable.ok()) {
    return replaceable;
  }
  map.SetFileName(mapFile->c_str());
  status = map.Load();
  if (!status.ok()) return status;

  const std::optional<std::string> colourFile = paths.ResolveDeveloperFile(kColourFileName);
  if (!colourFile) {
    return NotFound(paths, std::string(PathPieces[kPieceDeveloperFiles]) + "\\" + kColourFileName);
  }
  map.SetColourFileName(colourFile->c_str());
  if (Status colours = map.LoadTextureColours(); !colours.ok()) return colours;
  return map.CheckTextureColours();
}

// The pages of a save, encoded on every core.
void EncodePagesOnEveryCore(std::size_t count, const std::function<void(std::size_t)>& encode) {
  ParallelFor(count, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t page = begin; page < end; ++page) encode(page);
  });
}

// These are warnings only: the bake goes on after them.
void ReportPatches(const PatchReport& report, Console& console) {
  if (report.degenerateFaces > 0) {
    console.Print(
        "Warning: %d degenerate faces (corner count other than 3 or 4, vertex index out of "
        "range, texture number outside 0-299, or a zero-length edge) were baked with "
        "fallbacks\n",
        report.degenerateFaces);
  }
  if (report.widenedFaces > 0) {
    console.Print(
        "Warning: %d faces have an edge longer than %d lumels; their lumels were spread "
        "wider to fit a lightmap page\n",
        report.widenedFaces, static_cast<int>(kMaxGridEdgeLumels));
  }
}

Status Bake(const char* programPath, const SolvaneArguments& arguments, GamePaths& paths,
            MapData& map, Console& console) {
  // Bounced light starts from the direct light of samples moved into their faces: a
  // margin lumel behind a neighbouring wall would pass on light it cannot see.
  const int extra = arguments.extra == kNoExtra && arguments.bounces > 0 ? 1 : arguments.extra;
  console.Print("Loading files...\n");
  Status status = LoadFiles(programPath, arguments.mapIndex, paths, map);
  if (!status.ok()) return status;
  console.Print("Number Of Polygons Loaded %u\n", static_cast<std::uint32_t>(map.polygonCount));
  console.Print("Number Of Lights Loaded %u\n", static_cast<std::uint32_t>(map.lights.size()));

  console.Print("Creating Patches...\n");
  BakeScene scene;
  PatchReport report = CreatePatches(map, scene);
  ReportPatches(report, console);
  if (report.lumelCount > kMaxLumels) {
    return Status::Error("the lumel grids need " + std::to_string(report.lumelCount) +
                         " texels, more than the " + std::to_string(kMaxLightmapPages) +
                         " lightmap pages of a map hold");
  }

  std::vector<Colour> startColours;
  if (arguments.ambient != 1.0 || arguments.bounces > 0) {
    startColours = ScaleStartingColours(scene.patches, arguments.ambient);
  }

  console.Print("Transferring Energy...\n");
  auto lightCount = static_cast<std::uint32_t>(scene.lights.size());
  TransferLights(scene, ShadowCulling::kOn, extra, [&](std::uint32_t i) {
    console.Print("%uth light,   %u%%    \r", i + 1, LightPercentage(i, lightCount));
    console.Flush();  // the light's line shows while it is transferred
  });
  console.Print("Energy succesfully transferred\n");

  if (arguments.bounces > 0) {
    console.Print("Bouncing Energy...\n");
    BounceLight(scene, startColours, arguments.bounces, BounceSearch::kClusters,
                [&console](int step, std::uint32_t percent) {
                  console.Print("%uth bounce,   %u%%    \r", static_cast<unsigned>(step), percent);
                  console.Flush();
                });
    console.Print("Energy succesfully bounced\n");
  }

  console.Print("Creating Lightmaps\n");
  status = BuildLightmaps(scene, map);
  if (!status.ok()) return status;
  // The pages hold the light now: the patches and their lumels are let go of before
  // the save needs memory for the file.
  scene = BakeScene{};

  console.Print("\nSaving MP1...\n");
  status = map.Save(EncodePagesOnEveryCore);
  if (!status.ok()) return status;
  console.Print("\n");  // closes the save
  console.Print("Done.\n");
  return Status::Ok();
}

}  // namespace

Status RunSolvane(const char* programPath, GamePaths& paths, MapData& map,
                  const SolvaneArguments& arguments, Console& console) {
  SetParallelThreads(arguments.threads);
  Status status = Status::Ok();
  try {
    status = Bake(programPath, arguments, paths, map, console);
  } catch (const std::bad_alloc&) {
    // A map whose tables or lumel grids do not fit in memory: the bake stops before
    // the map is written.
    status = Status::Error("out of memory");
  }
  console.Flush();  // every progress line before the failure's
  return status;
}

}  // namespace baker
