// Bakes generated maps of growing size with the plain shadow search (every other
// patch, one core) and with the patch tree on every core, and prints per map:
//
//   faces F lumels L lights N reference_s R fast_s S speedup X pairs_per_s P
//
// (pairs: lumels x lights, over the fast bake's time; reference_s and speedup are
// "-" where the plain search was not run), then the peak memory of each path, whether
// both wrote the same map file, and the share of the packing in the fast bake.
//
//   solvane-bench [--quick] [--cores] [--extra] [--bounce] [--all-references]
//                 [--reference-limit SECONDS]
//
// Then the rooms map at a fixed density of lights, one per room, as levels grow, on
// the fast path only:
//
//   density faces F lights N lumels L fast_s S peak_mb M
//   density growth exponent E
//
// (E: the slope of log time over log faces from the second map to the last). The
// largest of these maps is the largest rooms map whose lumels fit the lightmap pages
// of one map (about 105,000 faces; 600 rooms need more than the 400 pages).
//
// Then the level map of the map builder (about 50,000 faces, 344 rooms with doors,
// one light each) on the fast path, in a child pinned to its first 1, 2, 4 and all
// processors of the benchmark's own affinity mask (best of five each, taken in turn):
//
//   cores faces F lumels L lights N 1: S s 2: S s 4: S s A: S s speedup X
//
// (X: the time on one core over the time on all of them). --cores bakes only that.
//
// Then the level map on all processors with one sample a lumel and with --extra 2 and
// 4 (best of five each, taken in turn), and each time over the default's:
//
//   extra faces F lumels L lights N default: S s extra 2: S s (Xx, at most 2x) extra 4: ...
//
// --extra bakes only that.
//
// Then the level map on all processors with the default bake and with --bounce 1 and
// 2 (best of five each, taken in turn), with their peak memory:
//
//   bounce faces F lumels L lights N default: S s M MB bounce 1: S s (Xx, at most 5x)
//   M MB (Yx, at most 2x) bounce 2: S s (each bounce Xx, at most 5x)
//
// --bounce bakes only that.
//
// Each bake runs in a child process of its own, so that its peak resident memory
// (from wait4) is that of the bake alone; the fast bake runs six times (three before
// the plain search and three after it, where that runs) and its best time counts.
// --quick bakes only the smallest map;
// --all-references runs the plain search on the largest map too (minutes); a plain
// bake that takes longer than the limit (default 900 s) is stopped and shown as "-".

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/bounce/bounce.h"
#include "baker/lighting/light_transfer.h"
#include "bench/solvane/pin_cores.h"
#include "common/host_cores.h"
#include "tools/mapbuild/map_builder.h"

using namespace baker;

namespace {

namespace fs = std::filesystem;

struct MapSize {
  int rooms;
  int lights;
  bool reference;  // whether the plain search is run by default (it takes minutes beyond)
};

constexpr int kFastRuns = 6;
constexpr int kCoreRuns = 5;

// About 1,000, 10,000 and 50,000 lit faces.
constexpr MapSize kSizes[] = {{5, 16, true}, {53, 32, true}, {263, 64, false}};
// About 1,000, 10,000, 50,000 and 105,000 lit faces, one light per room.
constexpr int kDensityRooms[] = {5, 53, 263, 550};

// What a child reports back through its pipe.
struct BakeFigures {
  std::int64_t faces = 0;
  std::int64_t lumels = 0;
  std::int64_t lights = 0;
  double bakeSeconds = 0;     // patches, light transfer and lightmaps
  double packingSeconds = 0;  // lightmaps alone
  int ok = 0;
};

struct BakeRun {
  std::optional<BakeFigures> figures;  // empty when the bake failed or was stopped
  double peakMegabytes = 0;
};

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The child's work: load, bake with culling (and --extra extra, --bounce bounces),
// save to output.
BakeFigures Bake(const fs::path& input, const fs::path& colours, const fs::path& output,
                 ShadowCulling culling, int extra, int bounces) {
  BakeFigures figures;
  fs::copy_file(input, output, fs::copy_options::overwrite_existing);
  MapData map;
  map.SetFileName(output.string().c_str());
  map.SetColourFileName(colours.string().c_str());
  if (!map.Load().ok() || !map.LoadTextureColours().ok()) return figures;

  auto start = std::chrono::steady_clock::now();
  BakeScene scene;
  PatchReport report = CreatePatches(map, scene);
  std::vector<Colour> starts;
  if (bounces > 0) {
    starts = ScaleStartingColours(scene.patches, 1.0);
    if (extra == kNoExtra) extra = 1;  // as solvane --bounce does
  }
  TransferLights(scene, culling, extra, [](std::uint32_t) {});
  BounceLight(scene, starts, bounces, BounceSearch::kClusters, {});
  auto packing = std::chrono::steady_clock::now();
  if (!BuildLightmaps(scene, map).ok()) return figures;
  figures.packingSeconds = Seconds(packing);
  figures.bakeSeconds = Seconds(start);

  if (!map.Save().ok()) return figures;
  figures.faces = static_cast<std::int64_t>(scene.patches.size());
  figures.lumels = report.lumelCount;
  figures.lights = static_cast<std::int64_t>(scene.lights.size());
  figures.ok = 1;
  return figures;
}

// Keeps the calling thread, and the threads it starts, on the first cores processors
// of its affinity mask.
bool PinToCores(int cores) {
  cpu_set_t own;
  CPU_ZERO(&own);
  if (sched_getaffinity(0, sizeof own, &own) != 0) return false;
  return PinToCores(own, cores);
}

// cores: the child bakes on that many processors (0: on all of them).
BakeRun BakeInChild(const fs::path& input, const fs::path& colours, const fs::path& output,
                    ShadowCulling culling, unsigned timeLimit, int cores = 0, int extra = kNoExtra,
                    int bounces = 0) {
  BakeRun run;
  int channel[2];
  if (pipe(channel) != 0) return run;
  std::fflush(stdout);
  pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    close(channel[0]);
    // The map writer reports on standard output; the table must stay clean.
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    if (timeLimit > 0) alarm(timeLimit);
    // The pool follows the processors the process may run on.
    if (cores > 0 && !PinToCores(cores)) _exit(1);
    BakeFigures figures = Bake(input, colours, output, culling, extra, bounces);
    ssize_t written = write(channel[1], &figures, sizeof figures);
    _exit(written == static_cast<ssize_t>(sizeof figures) ? 0 : 1);
  }
  close(channel[1]);
  BakeFigures figures;
  ssize_t got = read(channel[0], &figures, sizeof figures);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) return run;
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
      got == static_cast<ssize_t>(sizeof figures) && figures.ok == 1) {
    run.figures = figures;
  }
  return run;
}

// The fast bake is short enough to vary with whatever else the machine does (on a
// shared virtual machine, a third from one run to the next, and for seconds at a
// time: the cores' other work and whether new memory is backed yet): the best time of
// a few runs is its figure, with the highest peak memory of them. No figures when a
// run fails.
BakeRun BestFastBake(const fs::path& input, const fs::path& colours, const fs::path& output,
                     int runs, int cores = 0, int extra = kNoExtra, int bounces = 0) {
  BakeRun fast;
  for (int run = 0; run < runs; ++run) {
    BakeRun next =
        BakeInChild(input, colours, output, ShadowCulling::kOn, 0, cores, extra, bounces);
    if (!next.figures) return {};
    if (!fast.figures || next.figures->bakeSeconds < fast.figures->bakeSeconds) {
      fast.figures = next.figures;
    }
    fast.peakMegabytes = std::max(fast.peakMegabytes, next.peakMegabytes);
  }
  return fast;
}

// The best of two sets of fast runs of one map; none when either failed.
BakeRun BestOfBoth(const BakeRun& first, const BakeRun& second) {
  if (!first.figures || !second.figures) return {};
  BakeRun best = second.figures->bakeSeconds < first.figures->bakeSeconds ? second : first;
  best.peakMegabytes = std::max(first.peakMegabytes, second.peakMegabytes);
  return best;
}

// Builds and writes the map in a child of its own, so that the bakes, forked from
// this process, start from a small heap that the map's building did not fill.
bool WriteMapInChild(const std::function<mapbuild::Map()>& build, const fs::path& output) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    mapbuild::Map map = build();
    _exit(mapbuild::WriteMapFile(map, output.string()).ok() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// 1.2e7 rather than 1.2e+07.
std::string Scientific(double value) {
  if (!(value > 0) || !std::isfinite(value)) return "0";
  int exponent = static_cast<int>(std::floor(std::log10(value)));
  double mantissa = value / std::pow(10.0, exponent);
  if (mantissa >= 9.95) {
    mantissa /= 10;
    ++exponent;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1fe%d", mantissa, exponent);
  return text;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary);
  std::ifstream fb(b, std::ios::binary);
  std::vector<char> ba((std::istreambuf_iterator<char>(fa)), std::istreambuf_iterator<char>());
  std::vector<char> bb((std::istreambuf_iterator<char>(fb)), std::istreambuf_iterator<char>());
  return !ba.empty() && ba == bb;
}

// One way of baking in a round of BestInTurn: on that many processors (0: all of
// them) with that --extra.
struct BakeSetting {
  int cores = 0;
  int extra = kNoExtra;
};

// The best of kCoreRuns fast bakes of input for each setting, the settings taken in
// turn within each round, so that a slower spell of the machine meets all of them;
// none when a bake failed.
std::optional<std::vector<BakeRun>> BestInTurn(const fs::path& input, const fs::path& colours,
                                               const fs::path& output,
                                               const std::vector<BakeSetting>& settings) {
  std::vector<BakeRun> best(settings.size());
  for (int round = 0; round < kCoreRuns; ++round) {
    for (std::size_t i = 0; i < settings.size(); ++i) {
      const BakeRun next =
          BestFastBake(input, colours, output, 1, settings[i].cores, settings[i].extra);
      if (!next.figures) return std::nullopt;
      if (!best[i].figures || next.figures->bakeSeconds < best[i].figures->bakeSeconds) {
        best[i] = next;
      }
    }
  }
  return best;
}

// The level map on 1, 2, 4 and all processors of this process.
bool PrintCoresLine(const fs::path& folder, const fs::path& colours) {
  const fs::path input = folder / "map01.mp1";
  if (!WriteMapInChild([] { return mapbuild::LevelMap(); }, input)) {
    std::fprintf(stderr, "solvane-bench: the level map could not be written\n");
    return false;
  }
  const int all = common::UsableProcessorCount();
  std::vector<int> counts;
  for (int cores : {1, 2, 4}) {
    if (cores < all) counts.push_back(cores);
  }
  counts.push_back(all);
  std::vector<BakeSetting> settings;
  for (int cores : counts) settings.push_back({cores, kNoExtra});
  const std::optional<std::vector<BakeRun>> runs =
      BestInTurn(input, colours, folder / "fast.mp1", settings);
  if (!runs) {
    std::fprintf(stderr, "solvane-bench: a bake of the level map on 1 to %d cores failed\n", all);
    return false;
  }
  const std::vector<BakeRun>& best = *runs;
  const BakeFigures& one = *best.front().figures;
  std::string line = "cores faces " + std::to_string(one.faces) + " lumels " +
                     std::to_string(one.lumels) + " lights " + std::to_string(one.lights);
  for (std::size_t c = 0; c < counts.size(); ++c) {
    char part[64];
    std::snprintf(part, sizeof part, " %d: %.3f s", counts[c], best[c].figures->bakeSeconds);
    line += part;
  }
  const double first = one.bakeSeconds;
  const double last = best.back().figures->bakeSeconds;
  char speedup[32];
  std::snprintf(speedup, sizeof speedup, " speedup %.1f", first / last);
  std::printf("%s%s\n", line.c_str(), speedup);
  return true;
}

// The level map with one sample a lumel and with --extra 2 and 4, on all processors,
// in turn within each round so that a slower spell of the machine meets all three.
bool PrintExtraLine(const fs::path& folder, const fs::path& colours) {
  const fs::path input = folder / "map01.mp1";
  if (!WriteMapInChild([] { return mapbuild::LevelMap(); }, input)) {
    std::fprintf(stderr, "solvane-bench: the level map could not be written\n");
    return false;
  }
  const std::optional<std::vector<BakeRun>> runs =
      BestInTurn(input, colours, folder / "extra.mp1", {{0, kNoExtra}, {0, 2}, {0, 4}});
  if (!runs) {
    std::fprintf(stderr, "solvane-bench: a bake of the level map with --extra 2 or 4 failed\n");
    return false;
  }
  const std::vector<BakeRun>& best = *runs;
  const BakeFigures& one = *best[0].figures;
  const double two = best[1].figures->bakeSeconds;
  const double four = best[2].figures->bakeSeconds;
  std::printf(
      "extra faces %lld lumels %lld lights %lld default: %.3f s extra 2: %.3f s (%.2fx, at most "
      "2x) extra 4: %.3f s (%.2fx, at most 4x)\n",
      static_cast<long long>(one.faces), static_cast<long long>(one.lumels),
      static_cast<long long>(one.lights), one.bakeSeconds, two, two / one.bakeSeconds, four,
      four / one.bakeSeconds);
  return true;
}

// The level map with the default bake and with --bounce 1 and 2, on all processors,
// in turn within each round.
bool PrintBounceLine(const fs::path& folder, const fs::path& colours) {
  const fs::path input = folder / "map01.mp1";
  if (!WriteMapInChild([] { return mapbuild::LevelMap(); }, input)) {
    std::fprintf(stderr, "solvane-bench: the level map could not be written\n");
    return false;
  }
  constexpr int kBounces[] = {0, 1, 2};
  BakeRun best[3];
  for (int round = 0; round < kCoreRuns; ++round) {
    for (int b = 0; b < 3; ++b) {
      BakeRun next =
          BestFastBake(input, colours, folder / "bounce.mp1", 1, 0, kNoExtra, kBounces[b]);
      if (!next.figures) {
        std::fprintf(stderr, "solvane-bench: the bake of the level map with --bounce %d failed\n",
                     kBounces[b]);
        return false;
      }
      if (!best[b].figures || next.figures->bakeSeconds < best[b].figures->bakeSeconds) {
        const double peak = std::max(best[b].peakMegabytes, next.peakMegabytes);
        best[b] = next;
        best[b].peakMegabytes = peak;
      }
      best[b].peakMegabytes = std::max(best[b].peakMegabytes, next.peakMegabytes);
    }
  }
  const BakeFigures& none = *best[0].figures;
  const double one = best[1].figures->bakeSeconds;
  const double two = best[2].figures->bakeSeconds;
  std::printf(
      "bounce faces %lld lumels %lld lights %lld default: %.3f s %.0f MB bounce 1: %.3f s "
      "(%.2fx, at most 5x) %.0f MB (%.2fx, at most 2x) bounce 2: %.3f s (each bounce %.2fx, at "
      "most 5x)\n",
      static_cast<long long>(none.faces), static_cast<long long>(none.lumels),
      static_cast<long long>(none.lights), none.bakeSeconds, best[0].peakMegabytes, one,
      one / none.bakeSeconds, best[1].peakMegabytes, best[1].peakMegabytes / best[0].peakMegabytes,
      two, (two - none.bakeSeconds) / (one - none.bakeSeconds));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  bool coresOnly = false;
  bool extraOnly = false;
  bool bounceOnly = false;
  bool allReferences = false;
  unsigned referenceLimit = 900;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (std::strcmp(argv[i], "--cores") == 0) {
      coresOnly = true;
    } else if (std::strcmp(argv[i], "--extra") == 0) {
      extraOnly = true;
    } else if (std::strcmp(argv[i], "--bounce") == 0) {
      bounceOnly = true;
    } else if (std::strcmp(argv[i], "--all-references") == 0) {
      allReferences = true;
    } else if (std::strcmp(argv[i], "--reference-limit") == 0 && i + 1 < argc) {
      referenceLimit = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(
          stderr,
          "usage: solvane-bench [--quick] [--cores] [--extra] [--bounce] [--all-references] "
          "[--reference-limit SECONDS]\n");
      return 2;
    }
  }

  fs::path folder = fs::temp_directory_path() / ("solvane-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path colours = folder / "radhelp.rad";
  {
    std::vector<float> table = mapbuild::DemoTextureColours();
    std::vector<std::uint8_t> bytes(table.size() * sizeof(float));
    std::memcpy(bytes.data(), table.data(), bytes.size());
    if (!mapbuild::WriteBytes(bytes, colours.string()).ok()) return 1;
  }

  std::vector<std::string> notes;
  bool allSame = true;
  for (const MapSize& size : kSizes) {
    if (coresOnly || extraOnly || bounceOnly) break;
    const fs::path input = folder / "map01.mp1";
    if (!WriteMapInChild([&] { return mapbuild::RoomsMap(size.rooms, size.lights); }, input)) {
      std::fprintf(stderr, "solvane-bench: the map of %d rooms could not be written\n", size.rooms);
      return 1;
    }
    const fs::path plainOut = folder / "reference.mp1";
    const fs::path fastOut = folder / "fast.mp1";
    // Where the plain search runs, half the fast runs come before it and half after,
    // seconds apart: a busy spell of the machine then rarely covers them all.
    const bool withReference = size.reference || allReferences;
    BakeRun fast = BestFastBake(input, colours, fastOut, withReference ? kFastRuns / 2 : kFastRuns);
    BakeRun plain;
    if (fast.figures && withReference) {
      plain = BakeInChild(input, colours, plainOut, ShadowCulling::kOff, referenceLimit);
      fast = BestOfBoth(fast, BestFastBake(input, colours, fastOut, kFastRuns - kFastRuns / 2));
    }
    if (!fast.figures) {
      std::fprintf(stderr, "solvane-bench: the fast bake of %d rooms failed\n", size.rooms);
      return 1;
    }
    const BakeFigures& f = *fast.figures;
    char referenceText[32] = "-";
    char speedupText[32] = "-";
    if (plain.figures) {
      std::snprintf(referenceText, sizeof referenceText, "%.2f", plain.figures->bakeSeconds);
      std::snprintf(speedupText, sizeof speedupText, "%.1f",
                    plain.figures->bakeSeconds / f.bakeSeconds);
    }
    std::printf(
        "faces %lld lumels %lld lights %lld reference_s %s fast_s %.3f speedup %s "
        "pairs_per_s %s\n",
        static_cast<long long>(f.faces), static_cast<long long>(f.lumels),
        static_cast<long long>(f.lights), referenceText, f.bakeSeconds, speedupText,
        Scientific(static_cast<double>(f.lumels) * static_cast<double>(f.lights) / f.bakeSeconds)
            .c_str());
    std::fflush(stdout);

    char line[256];
    if (plain.figures) {
      std::snprintf(line, sizeof line, "peak_mb faces %lld reference %.1f fast %.1f",
                    static_cast<long long>(f.faces), plain.peakMegabytes, fast.peakMegabytes);
      notes.push_back(line);
      bool same = SameBytes(plainOut, fastOut);
      allSame = allSame && same;
      std::snprintf(line, sizeof line, "faces %lld: %s", static_cast<long long>(f.faces),
                    same ? "both paths wrote byte-identical map files"
                         : "THE MAP FILES DIFFER between the two paths");
      notes.push_back(line);
    } else {
      std::snprintf(
          line, sizeof line, "peak_mb faces %lld reference - fast %.1f%s",
          static_cast<long long>(f.faces), fast.peakMegabytes,
          size.reference || allReferences ? " (the reference bake did not finish in time)" : "");
      notes.push_back(line);
    }
    std::snprintf(line, sizeof line, "packing faces %lld packing_s %.3f share %.2f%%",
                  static_cast<long long>(f.faces), f.packingSeconds,
                  100.0 * f.packingSeconds / f.bakeSeconds);
    notes.push_back(line);
    if (quick) break;
  }
  for (const std::string& note : notes) std::printf("%s\n", note.c_str());

  // One light per room, the fast path only.
  double firstFaces = 0;
  double firstSeconds = 0;
  double lastFaces = 0;
  double lastSeconds = 0;
  for (int rooms : kDensityRooms) {
    if (quick || coresOnly || extraOnly || bounceOnly) break;
    const fs::path input = folder / "map01.mp1";
    if (!WriteMapInChild([&] { return mapbuild::RoomsMap(rooms, rooms); }, input)) {
      std::fprintf(stderr, "solvane-bench: the map of %d rooms could not be written\n", rooms);
      return 1;
    }
    const BakeRun fast = BestFastBake(input, colours, folder / "fast.mp1", kFastRuns);
    if (!fast.figures) {
      std::fprintf(stderr, "solvane-bench: the fast bake of %d rooms failed\n", rooms);
      return 1;
    }
    const BakeFigures& f = *fast.figures;
    std::printf("density faces %lld lights %lld lumels %lld fast_s %.3f peak_mb %.1f\n",
                static_cast<long long>(f.faces), static_cast<long long>(f.lights),
                static_cast<long long>(f.lumels), f.bakeSeconds, fast.peakMegabytes);
    std::fflush(stdout);
    if (rooms == kDensityRooms[1]) {
      firstFaces = static_cast<double>(f.faces);
      firstSeconds = f.bakeSeconds;
    }
    lastFaces = static_cast<double>(f.faces);
    lastSeconds = f.bakeSeconds;
  }
  if (!quick && !coresOnly && !extraOnly && !bounceOnly) {
    std::printf("density growth exponent %.2f\n",
                std::log(lastSeconds / firstSeconds) / std::log(lastFaces / firstFaces));
  }
  if (!quick && !extraOnly && !bounceOnly && !PrintCoresLine(folder, colours)) return 1;
  if (!quick && !coresOnly && !bounceOnly && !PrintExtraLine(folder, colours)) return 1;
  if (!quick && !coresOnly && !extraOnly && !PrintBounceLine(folder, colours)) return 1;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return allSame ? 0 : 1;
}
