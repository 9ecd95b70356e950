#pragma once

#include <string>

// The converter's fatal cases (a file that cannot be read, memory exhausted, an
// animation that cannot be evaluated) end the whole program. They end it through
// EndProgram, which throws ProgramEnd; the program's entry point (or a fuzzer, or a
// test) catches it, shows consoleText and reason, and exits with exitCode.
struct ProgramEnd {
  std::string consoleText;  // the system's own console lines, written as they stand
  std::string reason;       // one clear line for the user
  int exitCode = 1;
};

[[noreturn]] void EndProgram(std::string consoleText, std::string reason);
