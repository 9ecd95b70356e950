/*
 * Checks how GamePaths turns a program path, a config.cfg and two root folders into the path of a
 * game file. The first test pins the table of path pieces, the LoadConfig tests write a config.cfg
 * into a scratch folder and read the two roots back, and the Resolve tests set the roots directly
 * and place files under them. Paths are kept in fixed-size character fields with backslashes, so
 * the tests convert with SystemPath when filling or comparing them and with HostPath when touching
 * the disk.
 */
#include "common/game_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "common/host_file.h"
#include "tests/common/scratch_dir.h"

using namespace common;

namespace {

// The length check keeps strcpy inside the field, with one place left for the closing zero. A
// failed ASSERT only leaves this function, so the test would go on with the field unchanged.
void SetField(char (&field)[kPathFieldSize], const std::string& text) {
  ASSERT_LT(text.size(), static_cast<std::size_t>(kPathFieldSize));
  std::strcpy(field, text.c_str());
}

// The system path of a host path: the programs build their paths with backslashes.
std::string SystemPath(std::string hostPath) {
  for (char& c : hostPath) {
    if (c == '/') c = '\\';
  }
  return hostPath;
}

TEST(PathPieces, HoldTheDataTreeNamesInOrder) {
  // clang-format off
  const char* const expected[] = {
      "\\(Developer Files)",
      "",
      "\\Graphics\\",
      "WallTextures.txt",
      "\\Maps\\",
      // Map names 0-29.
      "map01", "map02", "map03", "map04", "map05", "map06",
      "", "", "", "", "", "", "", "", "", "", "", "",
      "", "", "", "", "", "", "", "", "", "", "", "",
      "\\Models\\",
      "ObjectonMapModels.mod",
      "WallModels.mod",
      "EnemyModels.mod",
      "DoorModels.mod",
      "HoleModels.mod",
      "WindowModels.mod",
      "\\Movie\\",
      "\\SaveGame\\",
      "\\Sound\\",
  };
  // clang-format on
  static_assert(std::size(expected) == 45);
  // The table is one block of 45 pieces of 64 characters each, so a piece holds at most 63
  // characters and its closing zero.
  static_assert(sizeof PathPieces == 45 * 64);
  for (std::size_t position = 0; position < std::size(expected); ++position) {
    EXPECT_STREQ(PathPieces[position], expected[position]) << "position " << position;
  }
}

TEST(LoadConfig, ReadsTwoWhitespaceSeparatedRoots) {
  // A root field holds 255 characters and a closing zero, so 45 of these 300 are dropped. They
  // must not turn up as the second root.
  const std::string longRoot(300, 'a');
  // In the byte-order mark case the literal is split after \xBF, because the C that follows is a
  // hex digit and would otherwise be read as part of the escape.
  const struct {
    const char* name;
    std::string text;
    std::string first;
    std::string second;
  } cases[] = {
      {"two lines, trailing backslash", "C:\\Game\\\nD:\\Backup\n", "C:\\Game", "D:\\Backup"},
      {"a root with a space", "C:\\My Game\n", "C:\\My", "Game"},
      {"tabs and CRLF", "\t C:\\A\\\r\n\r\nD:\\B\\\r\n", "C:\\A", "D:\\B"},
      {"only one backslash dropped", "C:\\A\\\\ D:\\", "C:\\A\\", "D:"},
      {"one word", "C:\\Only", "C:\\Only", ""},
      {"empty file", "", "", ""},
      {"third word ignored", "A B C", "A", "B"},
      {"long root cut, its rest not the second root", longRoot + " B", longRoot.substr(0, 255),
       "B"},
      {"byte-order mark skipped",
       "\xEF\xBB\xBF"
       "C:\\A\r\nD:\\B\r\n",
       "C:\\A", "D:\\B"},
      {"quoted roots hold spaces", "\"C:\\Program Files\\Game\\\"\r\n\"D:\\My Backup\"",
       "C:\\Program Files\\Game", "D:\\My Backup"},
      {"a quoted root beside a plain one", "C:\\A \"D:\\B C\"", "C:\\A", "D:\\B C"},
      {"UTF-8 kept as it is", "C:\\Jeux\\Mod\xC3\xA8les D:\\\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0",
       "C:\\Jeux\\Mod\xC3\xA8les", "D:\\\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    WriteText(dir.path() / "config.cfg", c.text);
    GamePaths paths;
    // Only the folder part matters here: no program file is created, and config.cfg is looked for
    // beside the name.
    SetField(paths.exePath, dir.pathText() + "/solvane");
    // Loading succeeds even for an empty file or a single word; the roots not given are simply
    // empty.
    ASSERT_TRUE(paths.LoadConfig().ok());
    EXPECT_EQ(paths.firstRoot, c.first);
    EXPECT_EQ(paths.secondRoot, c.second);
  }
}

TEST(LoadConfig, FindsTheFileBesideTheProgram) {
  ScratchDir dir;
  WriteText(dir.path() / "config.cfg", "X Y");
  const std::string folder = SystemPath(dir.pathText());

  // Backslash and slash both end the program's folder.
  for (const std::string& exe : {folder + "\\baker.exe", dir.pathText() + "/baker.exe"}) {
    GamePaths paths;
    SetField(paths.exePath, exe);
    ASSERT_TRUE(paths.LoadConfig().ok()) << exe;
    // "baker.exe" has 9 characters, so cutting them leaves the folder with its separator. The
    // config path therefore keeps the kind of slash that the program path used.
    EXPECT_EQ(std::string(paths.configPath), exe.substr(0, exe.size() - 9) + "config.cfg");
    EXPECT_STREQ(paths.firstRoot, "X");
  }
}

TEST(LoadConfig, BareProgramNameUsesTheProgramsOwnFolder) {
  GamePaths paths;
  SetField(paths.exePath, "solvane");
  (void)paths.LoadConfig();  // this test's folder need not hold a config.cfg
  std::string own = OwnProgramPath();
  // If the path had no separator, find_last_of would return npos, and npos + 1 wraps to 0, which
  // leaves an empty folder part.
  EXPECT_EQ(std::string(paths.configPath),
            own.substr(0, own.find_last_of("\\/") + 1) + "config.cfg");
}

TEST(LoadConfig, MissingFileIsAnErrorNamingItAndLeavesRootsEmpty) {
  ScratchDir dir;
  GamePaths paths;
  // An old value is put in first, so the empty root checked below shows that a failed load clears
  // it.
  SetField(paths.firstRoot, "old");
  SetField(paths.exePath, dir.pathText() + "/solvane");
  Status status = paths.LoadConfig();
  ASSERT_FALSE(status.ok());
  // The message names the file in the host's form, while the fields keep backslashes, hence the
  // conversion.
  EXPECT_NE(status.message().find(HostPath(dir.pathText() + "/config.cfg")), std::string::npos)
      << status.message();
  EXPECT_STREQ(paths.firstRoot, "");
  EXPECT_STREQ(paths.secondRoot, "");
}

// A file that is not UTF-8 is read in the Windows code page on Windows and refused
// elsewhere; a quote that is not closed is refused. Refused files leave no roots.
TEST(LoadConfig, TextThatIsNotUtf8OrAnOpenQuoteIsHandledInOneLine) {
  ScratchDir dir;
  GamePaths paths;
  SetField(paths.exePath, dir.pathText() + "/solvane");
  // The byte E8 announces a three-byte UTF-8 sequence, but the letter after it cannot continue
  // one, so the text is not valid UTF-8.
  WriteText(dir.path() / "config.cfg", "C:\\Jeux\\Mod\xE8les D:\\B");  // Latin-1 e-grave
  Status status = paths.LoadConfig();
#if defined(_WIN32)
  ASSERT_TRUE(status.ok()) << status.message();
  // Only the 11 characters before the accented letter are compared, since what that byte becomes
  // depends on the machine's code page.
  EXPECT_EQ(std::string(paths.firstRoot).substr(0, 11), "C:\\Jeux\\Mod");
  EXPECT_STREQ(paths.secondRoot, "D:\\B");
#else
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "config.cfg is not UTF-8: " + HostPath(paths.configPath));
  EXPECT_STREQ(paths.firstRoot, "");
#endif
  // The first root is complete and only the second lacks its closing quote, yet both must end up
  // empty: a refused file leaves no half-read result.
  WriteText(dir.path() / "config.cfg", "C:\\A \"D:\\No end");
  status = paths.LoadConfig();
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find(": a quoted root has no closing quote"), std::string::npos)
      << status.message();
  EXPECT_STREQ(paths.firstRoot, "");
  EXPECT_STREQ(paths.secondRoot, "");
}

// Sets the two roots directly, without a config file, and leaves both without files. Each test
// then adds only the files that its lookup should find.
class Resolve : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = SystemPath((dir_.path() / "first").string());
    second_ = SystemPath((dir_.path() / "second").string());
    SetField(paths_.firstRoot, first_);
    SetField(paths_.secondRoot, second_);
  }
  void Put(const std::string& systemPath) { WriteText(HostPath(systemPath), "x"); }

  ScratchDir dir_;
  GamePaths paths_;
  std::string first_;
  std::string second_;
};

TEST_F(Resolve, MapFileFirstRootThenSecondThenNotFound) {
  const std::string tail = "\\Maps\\map01.mp1";
  // Files are added in reverse order of preference: none, then the second root, then the first.
  // Each result can then come only from the file just added, and the last step shows the first
  // root winning while both exist.
  paths_.ResolveMapFile(0);
  EXPECT_STREQ(paths_.resolvedPath, "FILE NOT FOUND");

  Put(second_ + tail);
  paths_.ResolveMapFile(0);
  EXPECT_EQ(std::string(paths_.resolvedPath), second_ + tail);

  Put(first_ + tail);
  paths_.ResolveMapFile(0);
  EXPECT_EQ(std::string(paths_.resolvedPath), first_ + tail);
}

// The result is the path found, or empty; callers test it instead of comparing a
// text.
TEST_F(Resolve, ResultIsThePathFoundOrEmpty) {
  const std::string map = "\\Maps\\map01.mp1";
  const std::string colours = "\\(Developer Files)\\radhelp.rad";
  EXPECT_EQ(paths_.ResolveMapFile(0), std::nullopt);
  EXPECT_EQ(paths_.ResolveDeveloperFile("radhelp.rad"), std::nullopt);
  // Valid map indices are 0 to 29, so 30 is the first one outside.
  EXPECT_EQ(paths_.ResolveMapFile(30), std::nullopt);
  Put(second_ + map);
  Put(first_ + colours);
  // The map exists only under the second root and the colour file only under the first, so each
  // lookup has to search the roots for itself.
  EXPECT_EQ(paths_.ResolveMapFile(0), second_ + map);
  EXPECT_EQ(paths_.ResolveDeveloperFile("radhelp.rad"), first_ + colours);
}

TEST_F(Resolve, MapIndexSelectsTheName) {
  Put(second_ + "\\Maps\\map06.mp1");
  Put(first_ + "\\Maps\\.mp1");
  paths_.ResolveMapFile(5);
  EXPECT_EQ(std::string(paths_.resolvedPath), second_ + "\\Maps\\map06.mp1");
  // Index 6 is valid but its piece is empty, so the name comes down to the bare extension, and a
  // file called .mp1 is found.
  paths_.ResolveMapFile(6);  // an empty map name
  EXPECT_EQ(std::string(paths_.resolvedPath), first_ + "\\Maps\\.mp1");
  // The names fill positions 5 to 34 of the table. Without a range check, -1 would pick the
  // "\Maps\" piece before them and 30 the "\Models\" piece after them.
  for (int outside : {-1, 30}) {
    paths_.ResolveMapFile(outside);
    EXPECT_STREQ(paths_.resolvedPath, "FILE NOT FOUND");
  }
}

TEST_F(Resolve, DeveloperFileFirstRootThenSecondThenNotFound) {
  const std::string tail = "\\(Developer Files)\\radhelp.rad";
  paths_.ResolveDeveloperFile("radhelp.rad");
  EXPECT_STREQ(paths_.resolvedPath, "FILE NOT FOUND");
  Put(second_ + tail);
  paths_.ResolveDeveloperFile("radhelp.rad");
  EXPECT_EQ(std::string(paths_.resolvedPath), second_ + tail);
  Put(first_ + tail);
  paths_.ResolveDeveloperFile("radhelp.rad");
  EXPECT_EQ(std::string(paths_.resolvedPath), first_ + tail);
}

TEST_F(Resolve, WhatCannotBeOpenedAsAFileCountsAsAbsent) {
  // A folder of the map's name under the first root.
  std::filesystem::create_directories(HostPath(first_ + "\\Maps\\map01.mp1"));
  // The folder under the first root exists but cannot be read as a map, so the search has to move
  // on to the second root instead of stopping at a name that merely exists.
  Put(second_ + "\\Maps\\map01.mp1");
  paths_.ResolveMapFile(0);
  EXPECT_EQ(std::string(paths_.resolvedPath), second_ + "\\Maps\\map01.mp1");
}

TEST_F(Resolve, CandidateLongerThanTheFieldCountsAsAbsent) {
  // A first root whose map path would need more than 255 characters.
  std::string deep = first_;
  while (deep.size() + std::strlen("\\Maps\\map01.mp1") <= 255) deep += "\\d";
  // The loop adds two characters at a time until the 15 of "\Maps\map01.mp1" no longer fit. From a
  // shorter start it stops at 241 or 242, so the root itself still fits its field while the full
  // path needs 256 or 257.
  ASSERT_LT(deep.size(), 256u);
  // The file really exists at the overlong path, so not finding it can only come from the length.
  // A path cut to fit the field would name something else.
  Put(deep + "\\Maps\\map01.mp1");
  SetField(paths_.firstRoot, deep);
  paths_.ResolveMapFile(0);
  EXPECT_STREQ(paths_.resolvedPath, "FILE NOT FOUND");

  Put(second_ + "\\Maps\\map01.mp1");
  // A first root that is too long does not end the search; the second one is still tried.
  paths_.ResolveMapFile(0);
  EXPECT_EQ(std::string(paths_.resolvedPath), second_ + "\\Maps\\map01.mp1");
}

}  // namespace
