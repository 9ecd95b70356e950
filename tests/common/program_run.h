#pragma once

// Starts the built programs from the tests, with their output caught, on every
// platform alike: no shell stands between, so paths need no quoting.

#include <filesystem>
#include <string>
#include <vector>

struct ProgramRun {
  int exitCode = -1;  // -1 when the program could not be started or did not exit
  std::string out;    // line ends as on POSIX: a Windows program's CR LF become LF
  std::string err;
};

struct StartOptions {
  std::string startName;         // the program's first argument; its path when empty
  std::filesystem::path folder;  // the working folder; the test's own when empty
};

ProgramRun RunProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const StartOptions& options = {});

// A program of the build: KS_BIN_DIR, else the folder of the running test (the
// build puts every program in one folder), with the host's file-name suffix.
std::filesystem::path BuiltProgram(const std::string& name);

// The number of the running process, to tell apart the scratch folders of tests
// that run at the same time.
long CurrentProcessId();
