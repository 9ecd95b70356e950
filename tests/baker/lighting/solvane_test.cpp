// Runs the built solvane program on data trees made by the map builder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "baker/lighting/parallel_for.h"
#include "common/host_cores.h"
#include "common/host_file.h"
#include "tests/common/program_run.h"
#include "tests/common/scratch_dir.h"
#include "tools/mapbuild/map_builder.h"

// Last: its macros (near, far) would rename the baker's own names.
#if defined(_WIN32)
#include <windows.h>
#endif

using namespace common;
using namespace baker;

namespace {

namespace fs = std::filesystem;

// A room with a crate and a pillar; lit faces in every kind of lit set, and unlit
// faces in a group's base set and an object's set C.
mapbuild::Map SmallMap(int lightCount) {
  mapbuild::Map map;
  map.filler = 7;
  // These references point into vectors of the map. Each of those vectors gets a single element
  // here, so no later growth moves what area, group or object refers to.
  mapbuild::Area& area = map.areas.emplace_back();
  area.entryCount = 2;
  area.wordCount = 3;
  mapbuild::AddRoom(area.ownSet, {0, 0, 0}, {200, 160, 100}, 50, 1);
  mapbuild::AddBox(area.parts.emplace_back(), {40, 40, 0}, {70, 70, 30}, 30, 2);
  mapbuild::Group& group = area.groups.emplace_back();
  mapbuild::AddBox(group.baseSet, {120, 20, 0}, {140, 40, 60}, 20, 3);
  mapbuild::AddBox(group.furtherSets.emplace_back(), {150, 100, 0}, {170, 120, 90}, 30, 3);
  mapbuild::Object& object = map.objects.emplace_back();
  mapbuild::AddBox(object.setA, {100, 90, 0}, {110, 100, 40}, 10, 4);
  // At z = 1 the triangle lies just above the room's floor at z = 0 instead of in the same plane.
  mapbuild::AddTriangle(object.setB, {10, 150, 1}, {30, 150, 1}, {10, 130, 1}, 4);
  mapbuild::AddBox(object.setC, {20, 120, 0}, {30, 130, 10}, 10, 5);
  const mapbuild::Point places[] = {{100, 80, 90}, {30, 30, 50}, {180, 140, 20}, {60, 120, 70}};
  // Even indices give point lights and odd ones directed lights shining straight down, so three
  // lights are point, directed, point. The places repeat from the fifth light on.
  for (int i = 0; i < lightCount; ++i) {
    if (i % 2 == 0) {
      map.lights.push_back(mapbuild::PointLight(places[i % 4], {1.0f, 0.9f, 0.8f}, 8.0f));
    } else {
      map.lights.push_back(
          mapbuild::DirectedLight(places[i % 4], {0, 0, -1}, {0.8f, 0.8f, 1.0f}, 2.0f));
    }
  }
  return map;
}

// The whole console output of a successful run, compared character by character, so spelling,
// blank lines and trailing spaces all count. With no lights the loop adds nothing and the closing
// lines follow "Transferring Energy..." directly.
std::string ExpectedConsole(std::int32_t polygons, int lights) {
  std::string text = "Loading files...\nNumber Of Polygons Loaded " + std::to_string(polygons) +
                     "\nNumber Of Lights Loaded " + std::to_string(lights) +
                     "\nCreating Patches...\nTransferring Energy...\n";
  for (int i = 0; i < lights; ++i) {
    // The share counts the lights already finished, rounded down: three lights give 0, 33 and 66,
    // four give 0, 25, 50 and 75. A single light would give 0 by that rule but is expected to show
    // 100.
    int percent = lights == 1 ? 100 : 100 * i / lights;
    // The carriage return lets a terminal draw each light over the one before. Captured output
    // keeps them all, and the closing text follows the last one without a line feed.
    text += std::to_string(i + 1) + "th light,   " + std::to_string(percent) + "%    \r";
  }
  return text + "Energy succesfully transferred\nCreating Lightmaps\n\nSaving MP1...\n\nDone.\n";
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::string text = ReadText(file);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A data tree with the program copied beside its config.cfg. The first root holds
// nothing, so every file is found under the second.
class SolvaneTree {
 public:
  explicit SolvaneTree(const ScratchDir& scratch) : SolvaneTree(scratch.path()) {}
  // The base folder must be fresh: copy_file without options throws when the program is already
  // there. program_ is set in the body because its name comes from the built file, keeping any
  // suffix the platform uses.
  explicit SolvaneTree(const fs::path& base) : bin_(base / "bin"), root_(base / "tree") {
    fs::create_directories(bin_);
    fs::create_directories(base / "first");
    fs::create_directories(root_ / "Maps");
    const fs::path built = BuiltProgram("solvane");
    program_ = bin_ / built.filename();
    fs::copy_file(built, program_);
    WriteText(bin_ / "config.cfg", PathText(base / "first") + "\n" + PathText(root_) + "\n");
  }

  fs::path MapFile(const char* name = "map01") const {
    return root_ / "Maps" / (std::string(name) + ".mp1");
  }
  fs::path ColourFile() const { return root_ / "(Developer Files)" / "radhelp.rad"; }
  const fs::path& Bin() const { return bin_; }

  void WriteMap(const std::vector<std::uint8_t>& bytes, const char* name = "map01") const {
    ASSERT_TRUE(mapbuild::WriteBytes(bytes, PathText(MapFile(name))).ok());
  }
  void WriteColours() const {
    std::vector<float> colours(kTextureColourCount * 3, 0.55f);
    colours[1 * 3] = 0.9f;
    std::vector<std::uint8_t> bytes(colours.size() * sizeof(float));
    std::memcpy(bytes.data(), colours.data(), bytes.size());
    fs::create_directories(ColourFile().parent_path());
    ASSERT_TRUE(mapbuild::WriteBytes(bytes, PathText(ColourFile())).ok());
  }

  // Runs the program copied beside config.cfg.
  ProgramRun Run(const StartOptions& options = {}) const {
    return RunProgram(program_, {}, options);
  }
  ProgramRun RunWith(const std::vector<std::string>& arguments) const {
    return RunProgram(program_, arguments);
  }

 private:
  fs::path bin_;
  fs::path program_;
  fs::path root_;
};

// The lightmap block after the second pass: the pages, expanded from their runs.
std::vector<LightmapPage> DecodeLightmapBlock(const std::vector<std::uint8_t>& file,
                                              std::size_t offset) {
  // Reads four bytes and moves at past them. Beyond the end of the file it records a failure and
  // returns 0, so a missing page or run count ends its loop instead of reading outside the buffer.
  auto word = [&](std::size_t& at) {
    std::uint32_t value = 0;
    EXPECT_LE(at + 4, file.size());
    if (at + 4 <= file.size()) std::memcpy(&value, &file[at], 4);
    at += 4;
    return value;
  };
  std::size_t at = offset;
  // The block opens with the page count. Each page then has its own run count followed by that
  // many run words.
  std::vector<LightmapPage> pages(word(at));
  for (LightmapPage& page : pages) {
    std::uint32_t runs = word(at);
    int texel = 0;
    for (std::uint32_t r = 0; r < runs; ++r) {
      std::uint32_t run = word(at);
      // The top byte is the repeat count and the low 24 bits are the texel: 0x03102030 stands for
      // three texels of 0x102030.
      std::uint32_t length = run >> 24;
      EXPECT_GE(length, 1u);
      EXPECT_LE(length, 254u);
      // The texel bound keeps a run that is too long from writing past the page.
      for (std::uint32_t i = 0; i < length && texel < kLightmapPageTexels; ++i) {
        page.texels[texel++] = run & 0xFFFFFFu;
      }
      if (r + 1 == runs) {
        EXPECT_EQ(length, 1u);  // the last texel stands alone
      }
    }
    EXPECT_EQ(texel, kLightmapPageTexels);
  }
  // The block must be the last thing in the file, with no bytes left over.
  EXPECT_EQ(at, file.size());
  return pages;
}

// The same bake, in this process, of the map in file.
void BakeInProcess(const fs::path& mapFile, const fs::path& colourFile, MapData& map) {
  // The steps build on each other: patches need the loaded map and its colours, and the lightmaps
  // are built once every light has been transferred. The result stays in map for the caller to
  // compare; Save is not called here.
  map.SetFileName(mapFile.string().c_str());
  ASSERT_TRUE(map.Load().ok());
  map.SetColourFileName(colourFile.string().c_str());
  ASSERT_TRUE(map.LoadTextureColours().ok());
  BakeScene scene;
  (void)CreatePatches(map, scene);
  for (std::size_t i = 0; i < scene.lights.size(); ++i) {
    TransferLight(static_cast<std::int32_t>(i), scene);
  }
  ASSERT_TRUE(BuildLightmaps(scene, map).ok());
}

// Copies the faces in the order the map visits them, so two bakes of the same map can be compared
// index by index.
std::vector<MapFace> LitFaces(MapData& map) {
  std::vector<MapFace> faces;
  map.ForEachLitFace([&](PolygonSet&, MapFace& face) { faces.push_back(face); });
  return faces;
}

TEST(Solvane, BakesTheMapAndPrintsItsProgress) {
  // 19: more lights than solvane transfers at once.
  for (int lights : {0, 1, 3, 4, 19}) {
    SCOPED_TRACE(std::to_string(lights) + " lights");
    ScratchDir scratch;
    SolvaneTree tree(scratch);
    mapbuild::Map source = SmallMap(lights);
    std::vector<std::uint8_t> original = mapbuild::WriteMap(source);
    tree.WriteMap(original);
    tree.WriteColours();
    ASSERT_TRUE(mapbuild::WriteBytes(original, (scratch.path() / "copy.mp1").string()).ok());

    ProgramRun run = tree.Run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, ExpectedConsole(mapbuild::LitFaceCount(source), lights));
    EXPECT_EQ(run.err, "");

    MapData expected;
    BakeInProcess(scratch.path() / "copy.mp1", tree.ColourFile(), expected);
    MapData baked;
    baked.SetFileName(tree.MapFile().string().c_str());
    ASSERT_TRUE(baked.Load().ok());
    EXPECT_EQ(baked.polygonCount, mapbuild::LitFaceCount(source));
    std::vector<MapFace> bakedFaces = LitFaces(baked);
    std::vector<MapFace> expectedFaces = LitFaces(expected);
    ASSERT_EQ(bakedFaces.size(), expectedFaces.size());
    for (std::size_t f = 0; f < bakedFaces.size(); ++f) {
      ASSERT_EQ(std::memcmp(&bakedFaces[f], &expectedFaces[f], sizeof(MapFace)), 0) << "face " << f;
    }
    // Unlit sets keep the lightmap fields they came with.
    EXPECT_EQ(std::memcmp(baked.objects[0].setC.faces.data(), source.objects[0].setC.faces.data(),
                          source.objects[0].setC.faces.size() * sizeof(MapFace)),
              0);

    std::vector<LightmapPage> pages =
        DecodeLightmapBlock(ReadBytes(tree.MapFile()), original.size());
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(expected.pageCount));
    for (std::size_t p = 0; p < pages.size(); ++p) {
      ASSERT_EQ(std::memcmp(pages[p].texels, expected.pages[p].texels, sizeof pages[p].texels), 0);
    }
  }
}

// --threads changes how many threads share the bake, never what it writes.
TEST(Solvane, WritesTheSameMapOnAnyNumberOfThreads) {
  ScratchDir scratch;
  SolvaneTree tree(scratch);
  const std::vector<std::uint8_t> original = mapbuild::WriteMap(mapbuild::RoomsMap(3, 5));
  tree.WriteColours();
  std::vector<std::uint8_t> first;
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {}, {"--threads", "1"}, {"--threads=3"}, {"--threads", "256"}}) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    tree.WriteMap(original);
    const ProgramRun run = tree.RunWith(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::uint8_t> baked = ReadBytes(tree.MapFile());
    EXPECT_GT(baked.size(), original.size());
    if (first.empty()) first = baked;
    EXPECT_TRUE(baked == first);
  }
}

// --extra K bakes other texels than one sample a lumel, the same on any number of
// threads.
TEST(Solvane, BakesSubSamplesToTheSameMapOnAnyNumberOfThreads) {
  ScratchDir scratch;
  SolvaneTree tree(scratch);
  const std::vector<std::uint8_t> original = mapbuild::WriteMap(mapbuild::RoomsMap(3, 5));
  tree.WriteColours();
  tree.WriteMap(original);
  ASSERT_EQ(tree.RunWith({}).exitCode, 0);
  const std::vector<std::uint8_t> oneSample = ReadBytes(tree.MapFile());
  for (const char* extra : {"1", "2", "4"}) {
    std::vector<std::uint8_t> first;
    for (const char* threads : {"1", "3", "256"}) {
      SCOPED_TRACE(std::string("--extra ") + extra + " --threads " + threads);
      tree.WriteMap(original);
      const ProgramRun run = tree.RunWith({"--extra", extra, "--threads", threads});
      EXPECT_EQ(run.exitCode, 0) << run.err;
      const std::vector<std::uint8_t> baked = ReadBytes(tree.MapFile());
      EXPECT_FALSE(baked == oneSample);
      if (first.empty()) first = baked;
      EXPECT_TRUE(baked == first);
    }
  }
}

// --bounce 0 and --ambient 1 bake what no option bakes; --bounce 2 --ambient 0.3 bakes
// other texels, the same on any number of threads, and says how far each step is.
TEST(Solvane, BouncesLightToTheSameMapOnAnyNumberOfThreads) {
  ScratchDir scratch;
  SolvaneTree tree(scratch);
  // A room with a crate in it.
  mapbuild::Map map;
  baker::PolygonSet& room = map.areas.emplace_back().ownSet;
  mapbuild::AddRoom(room, {0, 0, 0}, {120, 120, 80}, 40, 1);
  mapbuild::AddBox(room, {20, 20, 0}, {50, 50, 30}, 40, 1);
  map.lights.push_back(mapbuild::PointLight({80, 60, 60}, {1, 1, 1}, 8));
  const std::vector<std::uint8_t> original = mapbuild::WriteMap(map);
  tree.WriteColours();
  tree.WriteMap(original);
  ASSERT_EQ(tree.RunWith({}).exitCode, 0);
  const std::vector<std::uint8_t> direct = ReadBytes(tree.MapFile());
  for (const std::vector<std::string>& same :
       std::vector<std::vector<std::string>>{{"--bounce", "0"}, {"--ambient", "1"}}) {
    tree.WriteMap(original);
    ASSERT_EQ(tree.RunWith(same).exitCode, 0);
    EXPECT_TRUE(ReadBytes(tree.MapFile()) == direct);
  }
  std::vector<std::uint8_t> first;
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(std::string("--threads ") + threads);
    tree.WriteMap(original);
    const ProgramRun run =
        tree.RunWith({"--bounce", "2", "--ambient", "0.3", "--threads", threads});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Bouncing Energy...\n"), std::string::npos);
    EXPECT_NE(run.out.find("2th bounce,   100%    \r"), std::string::npos);
    EXPECT_NE(run.out.find("Energy succesfully bounced\n"), std::string::npos);
    const std::vector<std::uint8_t> baked = ReadBytes(tree.MapFile());
    EXPECT_FALSE(baked == direct);
    if (first.empty()) first = baked;
    EXPECT_TRUE(baked == first);
  }
  // A malformed option bakes nothing.
  tree.WriteMap(original);
  const ProgramRun refused = tree.RunWith({"--bounce", "9"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("usage: solvane"), std::string::npos);
  EXPECT_TRUE(ReadBytes(tree.MapFile()) == original);
}

// Many small bakes at once in several processes, each on more threads than the
// processors the test may use, as fuzzing or a busy build machine runs them: a bake
// whose caller waited for a worker that lost its core would take seconds. Each bake
// must finish well inside a limit hundreds of times what it takes alone. Every
// process bakes its map again and again in place (a baked map bakes to the same
// bytes), and the harnesses touch no file meanwhile: on Windows a program started
// from one harness would inherit the files another has open.
TEST(Solvane, ManyBakesAtOnceOnMoreThreadsThanProcessorsNeverStall) {
  constexpr std::size_t kProcesses = 6;
  constexpr std::size_t kBakesEach = 10;
  constexpr double kLimitSeconds = 10;
  const std::string threads =
      std::to_string(std::min(kMaxThreads, 2 * common::UsableProcessorCount() + 1));
  ScratchDir scratch;
  const std::vector<std::uint8_t> original = mapbuild::WriteMap(SmallMap(12));
  SolvaneTree alone(scratch.path() / "alone");
  alone.WriteMap(original);
  alone.WriteColours();
  ASSERT_EQ(alone.Run().exitCode, 0);
  const std::vector<std::uint8_t> expected = ReadBytes(alone.MapFile());
  ASSERT_GT(expected.size(), original.size());

  std::vector<std::unique_ptr<SolvaneTree>> trees;
  for (std::size_t p = 0; p < kProcesses; ++p) {
    trees.push_back(std::make_unique<SolvaneTree>(scratch.path() / std::to_string(p)));
    trees.back()->WriteMap(original);
    trees.back()->WriteColours();
  }
  struct Bake {
    int exitCode = -1;
    std::string err;
    double seconds = 0;
  };
  std::vector<std::vector<Bake>> bakes(kProcesses, std::vector<Bake>(kBakesEach));
  std::vector<std::thread> harnesses;
  for (std::size_t p = 0; p < kProcesses; ++p) {
    harnesses.emplace_back([&, p] {
      for (Bake& bake : bakes[p]) {
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = trees[p]->RunWith({"--threads", threads});
        bake.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bake.exitCode = run.exitCode;
        bake.err = run.err;
      }
    });
  }
  for (std::thread& harness : harnesses) harness.join();
  for (std::size_t p = 0; p < kProcesses; ++p) {
    SCOPED_TRACE("process " + std::to_string(p));
    for (std::size_t b = 0; b < kBakesEach; ++b) {
      SCOPED_TRACE("bake " + std::to_string(b));
      EXPECT_EQ(bakes[p][b].exitCode, 0) << bakes[p][b].err;
      EXPECT_LT(bakes[p][b].seconds, kLimitSeconds);
    }
    EXPECT_TRUE(ReadBytes(trees[p]->MapFile()) == expected);
  }
}

TEST(Solvane, FindsItsConfigurationWhenStartedByBareName) {
  ScratchDir scratch;
  SolvaneTree tree(scratch);
  tree.WriteMap(mapbuild::WriteMap(SmallMap(1)));
  tree.WriteColours();
  // Started as a shell finds it on the search path: by its bare name, elsewhere.
  ProgramRun run = tree.Run({"solvane", scratch.path().root_path()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Done.\n"), std::string::npos);
}

#if !defined(_WIN32)
// A symbolic link to the program elsewhere (as in ~/bin): config.cfg is beside the
// program itself, not beside the link.
TEST(Solvane, FindsItsConfigurationBesideItselfWhenStartedThroughALink) {
  ScratchDir scratch;
  SolvaneTree tree(scratch);
  tree.WriteMap(mapbuild::WriteMap(SmallMap(1)));
  tree.WriteColours();
  const fs::path links = scratch.path() / "links";
  fs::create_directories(links);
  fs::create_symlink(tree.Bin() / BuiltProgram("solvane").filename(), links / "solvane");
  ProgramRun run = RunProgram(links / "solvane", {}, {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Done.\n"), std::string::npos);
}
#endif

// The program, its config.cfg and the data tree in folders named in other scripts.
TEST(Solvane, WorksInFoldersWithNonAsciiNames) {
  ScratchDir scratch;
  // This folder does not exist yet; the constructor's create_directories calls make it along with
  // the folders below it.
  SolvaneTree tree(
      scratch.path() /
      FileSystemPath("Mod\xc3\xa8les-\xd0\x9c\xd0\xbe\xd0\xb4\xd0\xb5\xd0\xbb\xd0\xb8"));
  const std::vector<std::uint8_t> original = mapbuild::WriteMap(SmallMap(1));
  tree.WriteMap(original);
  tree.WriteColours();
  ProgramRun run = tree.Run();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Done.\n"), std::string::npos);
  EXPECT_GT(ReadBytes(tree.MapFile()).size(), original.size());  // the pages were added
}

// A map the user marked read-only is not baked over, on every platform.
TEST(Solvane, ReadOnlyMapIsLeftAsItWas) {
  ScratchDir scratch;
  SolvaneTree tree(scratch);
  const std::vector<std::uint8_t> original = mapbuild::WriteMap(SmallMap(1));
  tree.WriteMap(original);
  tree.WriteColours();
  const fs::perms writable =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(tree.MapFile(), writable, fs::perm_options::remove);
  ProgramRun run = tree.Run();
  fs::permissions(tree.MapFile(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "solvane: cannot replace " + HostPath(PathText(tree.MapFile())) +
                         ": the file is read-only\n");
  // Found before the bake, not after it.
  EXPECT_EQ(run.out.find("Creating Patches"), std::string::npos) << run.out;
  EXPECT_EQ(ReadBytes(tree.MapFile()), original);
  EXPECT_EQ(
      std::distance(fs::directory_iterator(tree.MapFile().parent_path()), fs::directory_iterator()),
      1);
}

#if defined(_WIN32)
// A map another program holds open, letting others only read it (as the game or an
// editor does), cannot be replaced: found before the bake.
TEST(Solvane, LockedMapIsLeftAsItWas) {
  ScratchDir scratch;
  SolvaneTree tree(scratch);
  const std::vector<std::uint8_t> original = mapbuild::WriteMap(SmallMap(1));
  tree.WriteMap(original);
  tree.WriteColours();
  HANDLE lock = CreateFileW(tree.MapFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  ProgramRun run = tree.Run();
  CloseHandle(lock);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "solvane: cannot replace " + HostPath(PathText(tree.MapFile())) +
                         ": the file is in use by another program\n");
  EXPECT_EQ(run.out.find("Creating Patches"), std::string::npos) << run.out;
  EXPECT_EQ(ReadBytes(tree.MapFile()), original);
}
#endif

// --map bakes another map of the tree, by number or by name, and leaves map01.
TEST(Solvane, BakesTheMapTheCommandLineNames) {
  ScratchDir scratch;
  SolvaneTree tree(scratch);
  const std::vector<std::uint8_t> original = mapbuild::WriteMap(SmallMap(1));
  tree.WriteColours();
  tree.WriteMap(original);
  tree.WriteMap(original, "map03");
  ProgramRun run = tree.RunWith({"--map", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::uint8_t> baked = ReadBytes(tree.MapFile("map03"));
  EXPECT_GT(baked.size(), original.size());
  EXPECT_EQ(ReadBytes(tree.MapFile()), original);
  // By name, the same bake.
  tree.WriteMap(original, "map03");
  run = tree.RunWith({"--map=MAP03"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(tree.MapFile("map03")), baked);
  // A named map that is not there is named in the message.
  run = tree.RunWith({"--map", "map05"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("map05.mp1"), std::string::npos) << run.err;
}

// A map whose every grid needs a page of its own: 400 faces, 1260 units long.
// With height 10 each grid is 128 x 3; with height 1260, 128 x 128, and the grids
// hold more lumels than 400 pages have texels.
std::vector<std::uint8_t> MapNeedingTooManyPages(int faces, float height) {
  mapbuild::Map map;
  PolygonSet& set = map.areas.emplace_back().ownSet;
  for (int i = 0; i < faces; ++i) {
    // A face starts every 20 units along y. At height 10 they are separate strips with gaps of 10;
    // at height 1260 they overlap in the plane z = 0.
    float y = 20.0f * static_cast<float>(i);
    mapbuild::AddQuad(set, {0, y, 0}, {1260, y, 0}, {1260, y + height, 0}, {0, y + height, 0}, 1);
  }
  map.lights.push_back(mapbuild::PointLight({10, 10, 50}, {1, 1, 1}, 1));
  return mapbuild::WriteMap(map);
}

TEST(Solvane, StopsWithoutWritingOnBadInput) {
  std::vector<std::uint8_t> good = mapbuild::WriteMap(SmallMap(2));
  std::vector<std::uint8_t> truncated(good.begin(),
                                      good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  enum class Colours { Good, None, Short, NotANumber };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> map;  // empty: no map file
    Colours colours;
    bool config;
    const char* named;  // what the message must name
  };
  const Case cases[] = {
      {"no map under either root", {}, Colours::Good, true, "map01.mp1"},
      {"a map that ends early", truncated, Colours::Good, true, "map01.mp1"},
      {"no colour file", good, Colours::None, true, "radhelp.rad"},
      {"a colour file without the map's texture 1", good, Colours::Short, true,
       "radhelp.rad holds 1 colour, but the map's lit faces use texture 1"},
      {"a colour file whose colour 1 is not a number", good, Colours::NotANumber, true,
       "radhelp.rad: the colour of texture 1 is not a colour"},
      {"no config.cfg", good, Colours::Good, false, "config.cfg"},
      {"more than 400 lightmap pages", MapNeedingTooManyPages(400, 10), Colours::Good, true, "400"},
      {"more lumels than 400 pages hold", MapNeedingTooManyPages(401, 1260), Colours::Good, true,
       "400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    SolvaneTree tree(scratch);
    if (!c.map.empty()) tree.WriteMap(c.map);
    if (c.colours != Colours::None) tree.WriteColours();
    if (c.colours == Colours::Short) fs::resize_file(tree.ColourFile(), 12 + 5);
    if (c.colours == Colours::NotANumber) {
      std::vector<std::uint8_t> bytes = ReadBytes(tree.ColourFile());
      const float notANumber = std::numeric_limits<float>::quiet_NaN();
      std::memcpy(&bytes[12 + 4], &notANumber, sizeof notANumber);
      ASSERT_TRUE(mapbuild::WriteBytes(bytes, PathText(tree.ColourFile())).ok());
    }
    if (!c.config) fs::remove(tree.Bin() / "config.cfg");

    ProgramRun run = tree.Run();
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    // Paths are spelled as the host spells them.
#if defined(_WIN32)
    EXPECT_EQ(run.err.find('/'), std::string::npos) << run.err;
#else
    EXPECT_EQ(run.err.find('\\'), std::string::npos) << run.err;
#endif
    EXPECT_EQ(run.out.find("Saving MP1"), std::string::npos);
    if (c.map.empty()) {
      EXPECT_FALSE(fs::exists(tree.MapFile()));
    } else {
      EXPECT_EQ(ReadBytes(tree.MapFile()), c.map);
    }
    // Nothing is left beside the map either.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator(tree.MapFile().parent_path())) {
      ++entries;
    }
    EXPECT_EQ(entries, c.map.empty() ? 0u : 1u);
  }
}

}  // namespace
