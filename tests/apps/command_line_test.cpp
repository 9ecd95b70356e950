// The built programs answer --help and --version without touching any file;
// solvane refuses any argument it does not know, karvex takes one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/program_run.h"
#include "tests/common/scratch_dir.h"

namespace {

// Binary mode keeps the bytes as stored, so two results can be compared exactly. A file that
// cannot be opened gives an empty string rather than an error; a caller that relies on the content
// has to check for that itself.
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs program with arguments in folder (its working folder), without a desktop:
// a program that started its toolkit would fail there.
ProgramRun RunIn(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder) {
  // The initializer of a function static runs once, at the first call. It changes the environment
  // of the test process itself, so the variables stay unset for every later test in the same
  // process.
  static const bool desktopHidden = [] {
#if !defined(_WIN32)
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
#endif
    return true;
  }();
  (void)desktopHidden;
  StartOptions options;
  options.folder = folder;
  return RunProgram(program, arguments, options);
}

// Programs absent from the build are left out silently, so the caller has to check how many came
// back.
std::vector<std::string> Programs() {
  std::vector<std::string> found;
  for (const char* name :
       {"solvane", "karvex", "karvex-convert", "mp1-info", "mod-info", "mp1-gen", "3ds-gen"}) {
    if (std::filesystem::exists(BuiltProgram(name))) found.push_back(name);
  }
  return found;
}

TEST(CommandLine, EveryProgramAnswersHelpAndVersionAndTouchesNoFile) {
  ScratchDir dir;
  const std::filesystem::path work = dir.path() / "work";
  std::filesystem::create_directories(work);
  const std::vector<std::string> programs = Programs();
  // Seven names are looked up, so one may be absent from a build; a second missing one fails here,
  // while those found are still tested.
  EXPECT_GE(programs.size(), 6u);
  for (const std::string& name : programs) {
    SCOPED_TRACE(name);
    const std::filesystem::path program = BuiltProgram(name);
    // Given alone, or among arguments that would otherwise read or write files
    // (solvane refuses those).
    std::vector<std::vector<std::string>> extras = {{}};
    // The list already holds one empty entry, the run with the option alone. This adds a second
    // round in which three plain arguments accompany it.
    if (name != "solvane") extras.push_back({"1", "x.3ds", "out"});
    for (const std::vector<std::string>& extra : extras) {
      for (const char* asked : {"--help", "-h"}) {
        std::vector<std::string> helpArguments{asked};
        helpArguments.insert(helpArguments.end(), extra.begin(), extra.end());
        const ProgramRun help = RunIn(program, helpArguments, work);
        EXPECT_EQ(help.exitCode, 0) << help.err;
        // A search backwards from position 0 can only match at the very start, so this tests a
        // prefix: the result is 0 or npos.
        EXPECT_EQ(help.out.rfind("usage: " + name, 0), 0u) << help.out;
        EXPECT_GT(std::count(help.out.begin(), help.out.end(), '\n'), 1);
        EXPECT_EQ(help.err, "");
      }
      std::vector<std::string> versionArguments = extra;
      // The option goes last here, while help was put first: the second round runs "1 x.3ds out
      // --version", so it must be recognised behind plain arguments too.
      versionArguments.push_back("--version");
      const ProgramRun version = RunIn(program, versionArguments, work);
      EXPECT_EQ(version.exitCode, 0) << version.err;
      EXPECT_EQ(version.out, name + " " + KS_VERSION + "\n");
      EXPECT_EQ(version.err, "");
    }
    // Checked inside the loop because all programs share the folder: the first failure names the
    // program that left something behind.
    EXPECT_TRUE(std::filesystem::is_empty(work));
  }
}

TEST(CommandLine, SolvaneRefusesEveryOtherArgumentAndBakesNothing) {
  // A data tree with solvane beside its config.cfg: an argument taken for nothing
  // would bake the map in place.
  ScratchDir dir;
  const std::filesystem::path tree = dir.path() / "tree";
  ASSERT_EQ(RunIn(BuiltProgram("mp1-gen"), {tree.string()}, dir.path()).exitCode, 0);
  // Taking the file name from the built program keeps its suffix on platforms that have one.
  const std::filesystem::path solvane = tree / BuiltProgram("solvane").filename();
  std::filesystem::copy_file(BuiltProgram("solvane"), solvane);
  const std::filesystem::path map = tree / "Maps" / "map01.mp1";
  const std::string before = FileText(map);
  // An unreadable map would read as empty both times, and the comparison after the loop would then
  // pass without proving anything.
  ASSERT_FALSE(before.empty());
  // Each inner list is one whole command line, so it must not be empty: front() below labels the
  // run. The entry holding an empty string passes one blank argument, which differs from passing
  // none, the case that bakes.
  const std::vector<std::vector<std::string>> refused = {{"--bake"},
                                                         {"map01.mp1"},
                                                         {"-x"},
                                                         {"--help", "extra"},
                                                         {""},
                                                         {"--threads"},
                                                         {"--threads", "0"},
                                                         {"--threads", "257"},
                                                         {"--threads=four"},
                                                         {"--threads", "-2"},
                                                         {"--threads", "2", "--threads", "2"},
                                                         {"--extra"},
                                                         {"--extra", "3"},
                                                         {"--extra=16"}};
  for (const std::vector<std::string>& arguments : refused) {
    SCOPED_TRACE(arguments.front());
    const ProgramRun run = RunIn(solvane, arguments, tree);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: solvane [--threads N]"), std::string::npos) << run.err;
  }
  EXPECT_EQ(FileText(map), before);
  // Without arguments it bakes.
  const ProgramRun bake = RunIn(solvane, {}, tree);
  EXPECT_EQ(bake.exitCode, 0) << bake.err;
  // This also shows that the comparison above can notice a bake; a program that never wrote the
  // map would pass the refusals alone.
  EXPECT_NE(FileText(map), before);
}

// karvex takes one file to open; anything else is refused before any window.
TEST(CommandLine, KarvexRefusesOptionsAndASecondFile) {
  if (!std::filesystem::exists(BuiltProgram("karvex"))) GTEST_SKIP() << "no karvex in this build";
  ScratchDir dir;
  const std::vector<std::vector<std::string>> refused = {
      {"-x"}, {"chair.3ds", "--frames"}, {"chair.3ds", "table.3ds"}, {""}};
  for (const std::vector<std::string>& arguments : refused) {
    // The last argument is the one that makes each line unacceptable, so it labels the run.
    SCOPED_TRACE(arguments.back());
    const ProgramRun run = RunIn(BuiltProgram("karvex"), arguments, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("karvex: ", 0), 0u) << run.err;
    // The leading line break requires the usage to stand on a line of its own, after the message
    // that begins with the program's name.
    EXPECT_NE(run.err.find("\nusage: karvex [FILE]\n"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CommandLine, Mp1GenLeavesAFolderHoldingADataTreeUnlessForced) {
  ScratchDir dir;
  const std::filesystem::path mp1Gen = BuiltProgram("mp1-gen");
  const std::filesystem::path tree = dir.path() / "tree";
  // A folder of a real tree: a map of another name, or only its config.cfg or colours.
  const std::vector<std::filesystem::path> kept = {"Maps/level7.MP1", "config.cfg",
                                                   "(Developer Files)/radhelp.rad"};
  for (const std::filesystem::path& file : kept) {
    SCOPED_TRACE(file.string());
    // Each round starts from nothing, so the one file written below must cause the refusal by
    // itself. In the first round there is no folder yet, and removing it is not an error.
    std::filesystem::remove_all(tree);
    std::filesystem::create_directories((tree / file).parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // program starts.
    std::ofstream(tree / file) << "the user's own";
    const ProgramRun refused = RunIn(mp1Gen, {tree.string()}, dir.path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(FileText(tree / file), "the user's own");
    EXPECT_FALSE(std::filesystem::exists(tree / "Maps" / "map01.mp1"));
  }
  // The tree still holds the last round's radhelp.rad, so this run meets a folder that was just
  // refused, and the final check can see the user's text replaced.
  const ProgramRun forced = RunIn(mp1Gen, {"--force", tree.string()}, dir.path());
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_TRUE(std::filesystem::exists(tree / "Maps" / "map01.mp1"));
  EXPECT_NE(FileText(tree / "(Developer Files)" / "radhelp.rad"), "the user's own");
}

}  // namespace
