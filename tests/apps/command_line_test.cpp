// The built programs answer --help and --version without touching any file, and
// solvane takes no other argument.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/scratch_dir.h"

namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs program with arguments in folder (its working folder), without a desktop:
// a program that started its toolkit would fail there.
ProgramRun RunProgram(const std::string& program, const std::string& arguments,
                      const std::filesystem::path& folder, const std::filesystem::path& output) {
  const std::string command = "cd '" + folder.string() +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                              program + "' " + arguments + " >'" + (output / "out").string() +
                              "' 2>'" + (output / "err").string() + "'";
  const int status = std::system(command.c_str());
  ProgramRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = FileText(output / "out");
  run.err = FileText(output / "err");
  return run;
}

std::vector<std::string> Programs() {
  std::vector<std::string> found;
  for (const char* name :
       {"solvane", "karvex", "karvex-convert", "mp1-info", "mod-info", "mp1-gen", "3ds-gen"}) {
    if (std::filesystem::exists(std::filesystem::path(std::getenv("KS_BIN_DIR")) / name)) {
      found.push_back(name);
    }
  }
  return found;
}

TEST(CommandLine, EveryProgramAnswersHelpAndVersionAndTouchesNoFile) {
  ScratchDir dir;
  const std::filesystem::path work = dir.path() / "work";
  std::filesystem::create_directories(work);
  const std::vector<std::string> programs = Programs();
  EXPECT_GE(programs.size(), 6u);
  for (const std::string& name : programs) {
    SCOPED_TRACE(name);
    const std::string program = std::string(std::getenv("KS_BIN_DIR")) + "/" + name;
    // Given alone, or among arguments that would otherwise read or write files
    // (solvane refuses those).
    std::vector<std::string> extras = {""};
    if (name != "solvane") extras.push_back("1 x.3ds out");
    for (const std::string& extra : extras) {
      const ProgramRun help = RunProgram(program, "--help " + extra, work, dir.path());
      EXPECT_EQ(help.exitCode, 0) << help.err;
      EXPECT_EQ(help.out.rfind("usage: " + name, 0), 0u) << help.out;
      EXPECT_GT(std::count(help.out.begin(), help.out.end(), '\n'), 1);
      EXPECT_EQ(help.err, "");
      const ProgramRun version = RunProgram(program, extra + " --version", work, dir.path());
      EXPECT_EQ(version.exitCode, 0) << version.err;
      EXPECT_EQ(version.out, name + " 1.0\n");
      EXPECT_EQ(version.err, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(work));
  }
}

TEST(CommandLine, SolvaneRefusesEveryOtherArgumentAndBakesNothing) {
  // A data tree with solvane beside its config.cfg: an argument taken for nothing
  // would bake the map in place.
  ScratchDir dir;
  const std::string bin = std::getenv("KS_BIN_DIR");
  const std::filesystem::path tree = dir.path() / "tree";
  ASSERT_EQ(
      RunProgram(bin + "/mp1-gen", "'" + tree.string() + "'", dir.path(), dir.path()).exitCode, 0);
  std::filesystem::copy_file(bin + "/solvane", tree / "solvane");
  const std::filesystem::path map = tree / "Maps" / "map01.mp1";
  const std::string before = FileText(map);
  ASSERT_FALSE(before.empty());
  for (const char* arguments : {"--bake", "map01.mp1", "-h", "--help extra", "''"}) {
    SCOPED_TRACE(arguments);
    const ProgramRun run = RunProgram((tree / "solvane").string(), arguments, tree, dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: solvane"), std::string::npos) << run.err;
  }
  EXPECT_EQ(FileText(map), before);
  // Without arguments it bakes.
  const ProgramRun bake = RunProgram((tree / "solvane").string(), "", tree, dir.path());
  EXPECT_EQ(bake.exitCode, 0) << bake.err;
  EXPECT_NE(FileText(map), before);
}

}  // namespace
