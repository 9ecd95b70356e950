// The built mp1-info and mod-info programs: exit codes and the one line on a bad file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/common/scratch_dir.h"

namespace {

struct ProgramRun {
  int exitCode = -1;
  std::string err;
};

ProgramRun RunProgram(const std::string& program, const std::string& arguments,
                      const ScratchDir& dir) {
  const std::string errFile = dir.pathText() + "/err.txt";
  const std::string command = std::string(std::getenv("KS_BIN_DIR")) + "/" + program + " " +
                              arguments + " >/dev/null 2>" + errFile;
  const int status = std::system(command.c_str());
  ProgramRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  std::stringstream text;
  text << in.rdbuf();
  run.err = text.str();
  return run;
}

TEST(InfoPrograms, BadFileIsOneLineAndExitCodeOne) {
  ScratchDir dir;
  std::ofstream(dir.path() / "short.bin", std::ios::binary) << "xy";
  std::string file = "'";
  file.append(dir.pathText()).append("/short.bin'");
  for (const char* program : {"mp1-info", "mod-info"}) {
    SCOPED_TRACE(program);
    const ProgramRun bad = RunProgram(program, file, dir);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err.find(std::string(program) + ": cannot read "), 0u) << bad.err;
    EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1);
    EXPECT_EQ(RunProgram(program, "", dir).exitCode, 2);
  }
}

}  // namespace
