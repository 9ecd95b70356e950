// Solvane's command line.

#include "baker/lighting/solvane_arguments.h"

#include "baker/lighting/parallel_for.h"

using common::StandardOption;
using common::Status;

namespace baker {

namespace {

constexpr const char kThreadsOption[] = "--threads";

// N of --threads N: decimal digits only, 1 to kMaxThreads.
bool ReadThreadCount(const std::string& text, int& threads) {
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > kMaxThreads) return false;
  threads = value;
  return true;
}

Status BadThreadCount(const std::string& text) {
  return Status::Error(std::string(kThreadsOption) + " takes a number of threads from 1 to " +
                       std::to_string(kMaxThreads) + ", not \"" + text + "\"");
}

}  // namespace

Status ParseSolvaneArguments(const std::vector<std::string>& arguments, SolvaneArguments& parsed) {
  parsed = SolvaneArguments{};
  bool threadsGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "--version") {
      if (parsed.standard == StandardOption::None) {
        parsed.standard = argument == "--help" ? StandardOption::Help : StandardOption::Version;
      }
      continue;
    }
    const std::string withValue = std::string(kThreadsOption) + "=";
    std::string value;
    if (argument == kThreadsOption) {
      if (i + 1 == arguments.size()) {
        return Status::Error(std::string(kThreadsOption) + " needs a number of threads");
      }
      value = arguments[++i];
    } else if (argument.compare(0, withValue.size(), withValue) == 0) {
      value = argument.substr(withValue.size());
    } else {
      // Anything else would be taken for nothing and bake the map: refused instead.
      return Status::Error("unknown argument " + argument);
    }
    if (threadsGiven) return Status::Error(std::string(kThreadsOption) + " is given twice");
    if (!ReadThreadCount(value, parsed.threads)) return BadThreadCount(value);
    threadsGiven = true;
  }
  return Status::Ok();
}

}  // namespace baker
