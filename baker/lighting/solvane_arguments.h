#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/status.h"

namespace baker {

// What solvane's command line asks for. Without options a run bakes as it always has.
struct SolvaneArguments {
  common::StandardOption standard = common::StandardOption::None;  // --help, --version
  // --threads N: the threads that share the bake, 1 to kMaxThreads; 0 when not
  // given (one per processor the process may run on).
  int threads = 0;
  // --map N or --map NAME: the map baked, an index of the path table's maps (0 is
  // map01, the default).
  std::int32_t mapIndex = 0;
  // --extra K: each lumel the mean of K x K sub-samples moved onto its face, K 1, 2 or
  // 4; 0 (kNoExtra) when not given: one sample at each lumel.
  int extra = 0;
  // --bounce N: N steps of bounced light, 0 to kMaxBounces; 0 when not given.
  int bounces = 0;
  // --ambient S: the colour every lumel starts from is multiplied by S, 0 to 1; 1
  // when not given.
  double ambient = 1.0;
};

// The usage line of --help and of a refused command line.
constexpr const char kSolvaneUsage[] =
    "usage: solvane [--threads N] [--map N|NAME] [--extra K] [--bounce N] [--ambient S]";

// Reads the arguments after the program's name. Anything but --help, --version,
// --threads N (also --threads=N), N a decimal number from 1 to kMaxThreads,
// --map N|NAME (also --map=...), N from 1 to the named maps or NAME one of them,
// --extra K (also --extra=K), K 1, 2 or 4, --bounce N, N 0 to kMaxBounces, and
// --ambient S, S a decimal number from 0 to 1, each given at most once, fails with
// one line that names it: such a command line bakes nothing.
common::Status ParseSolvaneArguments(const std::vector<std::string>& arguments,
                                     SolvaneArguments& parsed);

}  // namespace baker
