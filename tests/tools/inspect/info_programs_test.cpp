// The built mp1-info and mod-info programs: exit codes and the one line on a bad
// file, which leaves no page behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/common/program_run.h"
#include "tests/common/scratch_dir.h"

namespace {

TEST(InfoPrograms, BadFileIsOneLineAndExitCodeOne) {
  ScratchDir dir;
  std::ofstream(dir.path() / "short.bin", std::ios::binary) << "xy";
  const std::string file = (dir.path() / "short.bin").string();
  for (const char* program : {"mp1-info", "mod-info"}) {
    SCOPED_TRACE(program);
    const std::filesystem::path page = dir.path() / "page.html";
    const ProgramRun bad = RunProgram(BuiltProgram(program), {file, "--html", page.string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err.find(std::string(program) + ": cannot read "), 0u) << bad.err;
    EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1);
    EXPECT_FALSE(std::filesystem::exists(page));
    EXPECT_EQ(RunProgram(BuiltProgram(program), {}).exitCode, 2);
  }
}

}  // namespace
