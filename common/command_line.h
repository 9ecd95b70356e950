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

// The first --help (or -h) or --version among the arguments.
inline StandardOption FindStandardOption(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") return StandardOption::Help;
    if (argument == "--version") return StandardOption::Version;
  }
  return StandardOption::None;
}

// The help (usage, then what the program does) or the version line.
inline std::string StandardAnswer(StandardOption option, const char* program, const char* usage,
                                  const char* description) {
  if (option == StandardOption::Version) {
    return std::string(program) + " " + kSystemVersion + "\n";
  }
  return std::string(usage) + "\n" + description;
}

// Prints the standard answer to out; the program then exits with 0.
inline int AnswerStandardOption(StandardOption option, const char* program, const char* usage,
                                const char* description, std::FILE* out) {
  std::fputs(StandardAnswer(option, program, usage, description).c_str(), out);
  std::fflush(out);
  return 0;
}

}  // namespace common
