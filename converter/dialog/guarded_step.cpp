#include "converter/dialog/guarded_step.h"

#include <new>
#include <stdexcept>

using common::Console;
using common::Status;

namespace converter {

namespace {

// The console's words are part of what the tools promise: scripts and users read them,
// so this line stays word for word as it has always been.
constexpr const char* kOutOfMemoryText = "Not enough memory, bazzeg!\n";

}  // namespace

Status RunGuardedStep(Console& console, const std::function<Status()>& step) {
  Status status = Status::Ok();
  try {
    status = step();
  } catch (const std::bad_alloc&) {
    status = Status::Error("out of memory", kOutOfMemoryText);
  } catch (const std::length_error&) {
    // A table asked for more records than a vector can hold.
    status = Status::Error("out of memory", kOutOfMemoryText);
  }
  if (status.ok() || status.consoleText().empty()) return status;
  console.Write(status.consoleText());
  console.Flush();
  return Status::Error(status.message());
}

}  // namespace converter
