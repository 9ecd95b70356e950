// A bake that runs out of memory: RunSolvane in this process, under a limit on
// what one allocation may take.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "baker/lighting/bake_driver.h"
#include "tests/common/allocation_limit.h"
#include "tests/common/scratch_dir.h"
#include "tools/mapbuild/data_tree.h"
#include "tools/mapbuild/map_builder.h"

using namespace common;
using namespace baker;

namespace {

TEST(SolvaneMemory, RunningOutOfMemoryEndsWithOneLineAndExitCode1) {
  ScratchDir dir;
  ASSERT_TRUE(mapbuild::WriteDataTree(dir.pathText()).ok());
  // A light table of 2.4 MB: the file holds every byte of it, memory will not.
  mapbuild::Map map;
  map.lights.assign(40000, mapbuild::PointLight({10, 10, 50}, {1, 1, 1}, 1));
  const std::filesystem::path mapFile = dir.path() / "Maps" / "map01.mp1";
  ASSERT_TRUE(mapbuild::WriteMapFile(map, mapFile.string()).ok());
  const std::string before = ReadText(mapFile);

  GamePaths paths;
  MapData data;
  ConsoleBuffer console;
  const std::string program = dir.pathText() + "/solvane";
  testing::internal::CaptureStderr();
  SetAllocationLimit(std::size_t{1} << 20);
  const Status status = RunSolvane(program.c_str(), paths, data, {}, console);
  SetAllocationLimit(0);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string& out = console.text();

  // The program prints the one line "solvane: out of memory" and ends with exit code
  // 1 (Solvane.ReadOnlyMapIsLeftAsItWas checks that route); the library itself writes nothing
  // there.
  EXPECT_EQ(status.message(), "out of memory");
  EXPECT_TRUE(err.empty());
  EXPECT_EQ(out, "Loading files...\n");
  EXPECT_TRUE(data.lights.empty());  // what was read is given back
  EXPECT_EQ(ReadText(mapFile), before);
}

}  // namespace
