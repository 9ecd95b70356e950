#include "common/program_end.h"

#include <utility>

// Turns a fatal case into a thrown ProgramEnd, exit code 1.
void EndProgram(std::string consoleText, std::string reason) {
  throw ProgramEnd{std::move(consoleText), std::move(reason), 1};
}
