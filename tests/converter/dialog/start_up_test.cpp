/*
 * Checks that LoadGamePaths reads the two roots from config.cfg in the program's own folder, and
 * that it returns a failed status when that file is gone or the program path is unusable.
 */
#include "converter/dialog/start_up.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/game_paths.h"

using namespace common;
using namespace converter;

namespace {

TEST(StartUpTest, ReadsTheRootsBesideTheProgram) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "karvex_start";
  std::filesystem::create_directories(folder);
  // The first root ends in a backslash and must come back without it. The temporary stream closes
  // the file at the end of this statement, before the load reads it.
  std::ofstream(folder / "config.cfg") << "/data/game\\ /data/backup\n";
  const std::string program = (folder / "karvex").string();
  GamePaths gamePaths;

  ASSERT_TRUE(LoadGamePaths(gamePaths, program).ok());
  EXPECT_STREQ(gamePaths.exePath, program.c_str());
  EXPECT_STREQ(gamePaths.firstRoot, "/data/game");
  EXPECT_STREQ(gamePaths.secondRoot, "/data/backup");

  std::filesystem::remove(folder / "config.cfg");
  Status missing = LoadGamePaths(gamePaths, program);
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.message().find("config.cfg"), std::string::npos);

  EXPECT_FALSE(LoadGamePaths(gamePaths, std::string(300, 'p')).ok());
  EXPECT_FALSE(LoadGamePaths(gamePaths, "").ok());
  std::filesystem::remove_all(folder);
}

}  // namespace
