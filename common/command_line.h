#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace common {

// --help and --version, which every program of the system answers at once,
// without reading or writing any other file.

// The version every program prints for --version, from the CMake project.
constexpr const char kSystemVersion[] = KS_VERSION;

enum class StandardOption { None, Help, Version };

// The first --help or --version among the arguments.
inline StandardOption FindStandardOption(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help") return StandardOption::Help;
    if (argument == "--version") return StandardOption::Version;
  }
  return StandardOption::None;
}

// Prints the help (usage, then what the program does) or the version line to out;
// the program then exits with 0.
inline int AnswerStandardOption(StandardOption option, const char* program, const char* usage,
                                const char* description, std::FILE* out) {
  if (option == StandardOption::Version) {
    std::fprintf(out, "%s %s\n", program, kSystemVersion);
  } else {
    std::fprintf(out, "%s\n%s", usage, description);
  }
  std::fflush(out);
  return 0;
}

}  // namespace common
