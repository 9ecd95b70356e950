// Solvane's command line.

#include "baker/lighting/solvane_arguments.h"

#include <charconv>
#include <optional>

#include "baker/lighting/bounce/bounce.h"
#include "baker/lighting/parallel_for.h"
#include "common/game_paths.h"

using common::StandardOption;
using common::Status;

namespace baker {

namespace {

constexpr const char kThreadsOption[] = "--threads";
constexpr const char kMapOption[] = "--map";
constexpr const char kExtraOption[] = "--extra";
constexpr const char kBounceOption[] = "--bounce";
constexpr const char kAmbientOption[] = "--ambient";

// The value of option at arguments[i], given as "option VALUE" or "option=VALUE";
// nullopt when arguments[i] is not that option. A missing value (what it should
// be) is an error in status.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& i,
                                       const std::string& option, const char* what,
                                       Status& status) {
  const std::string& argument = arguments[i];
  if (argument == option) {
    if (i + 1 == arguments.size()) {
      status = Status::Error(option + " needs " + what);
      return std::string();
    }
    return arguments[++i];
  }
  const std::string withValue = option + "=";
  if (argument.compare(0, withValue.size(), withValue) == 0)
    return argument.substr(withValue.size());
  return std::nullopt;
}

// N or NAME of --map: 1 to the named maps, or one of their names.
bool ReadMap(const std::string& text, std::int32_t& mapIndex) {
  if (!text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == text.npos) {
    const int number = std::stoi(text);
    if (number < 1 || number > common::NamedMapCount()) return false;
    mapIndex = number - 1;
    return true;
  }
  const std::optional<std::int32_t> named = common::FindNamedMap(text);
  if (!named) return false;
  mapIndex = *named;
  return true;
}

Status BadMap(const std::string& text) {
  const std::int32_t count = common::NamedMapCount();
  return Status::Error(
      std::string(kMapOption) + " takes a map number from 1 to " + std::to_string(count) +
      " or a map name (" + common::PathPieces[common::kPieceFirstMapName] + " to " +
      common::PathPieces[common::kPieceFirstMapName + count - 1] + "), not \"" + text + "\"");
}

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

// --extra K, K one of 1, 2 and 4.
bool ReadExtra(const std::string& text, int& extra) {
  if (text != "1" && text != "2" && text != "4") return false;
  extra = text[0] - '0';
  return true;
}

Status BadExtra(const std::string& text) {
  return Status::Error(std::string(kExtraOption) + " takes 1, 2 or 4 sub-samples a side, not \"" +
                       text + "\"");
}

// --bounce N, N one digit from 0 to kMaxBounces.
bool ReadBounces(const std::string& text, int& bounces) {
  if (text.size() != 1 || text[0] < '0' || text[0] - '0' > kMaxBounces) return false;
  bounces = text[0] - '0';
  return true;
}

Status BadBounces(const std::string& text) {
  return Status::Error(std::string(kBounceOption) + " takes a number of bounces from 0 to " +
                       std::to_string(kMaxBounces) + ", not \"" + text + "\"");
}

// --ambient S: digits with at most one decimal point (no sign, no exponent), 0 to 1.
bool ReadAmbient(const std::string& text, double& ambient) {
  if (text.empty() || text.size() > 20 || text == ".") return false;
  if (text.find_first_not_of("0123456789.") != text.npos) return false;
  if (text.find('.') != text.rfind('.')) return false;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (!(value >= 0.0 && value <= 1.0)) return false;
  ambient = value;
  return true;
}

Status BadAmbient(const std::string& text) {
  return Status::Error(std::string(kAmbientOption) +
                       " takes a share of the starting colour from 0 to 1, not \"" + text + "\"");
}

// An option that takes a value: its name, what its value is (for a missing one), how
// the value is read into the arguments, and the line that refuses a bad one.
struct ValueOption {
  const char* name;
  const char* what;
  bool (*read)(const std::string& text, SolvaneArguments& parsed);
  Status (*bad)(const std::string& text);
};

constexpr ValueOption kValueOptions[] = {
    {kThreadsOption, "a number of threads",
     [](const std::string& text, SolvaneArguments& parsed) {
       return ReadThreadCount(text, parsed.threads);
     },
     BadThreadCount},
    {kMapOption, "a map number or name",
     [](const std::string& text, SolvaneArguments& parsed) {
       return ReadMap(text, parsed.mapIndex);
     },
     BadMap},
    {kExtraOption, "a number of sub-samples",
     [](const std::string& text, SolvaneArguments& parsed) {
       return ReadExtra(text, parsed.extra);
     },
     BadExtra},
    {kBounceOption, "a number of bounces",
     [](const std::string& text, SolvaneArguments& parsed) {
       return ReadBounces(text, parsed.bounces);
     },
     BadBounces},
    {kAmbientOption, "a share from 0 to 1",
     [](const std::string& text, SolvaneArguments& parsed) {
       return ReadAmbient(text, parsed.ambient);
     },
     BadAmbient},
};
constexpr std::size_t kValueOptionCount = sizeof kValueOptions / sizeof kValueOptions[0];

}  // namespace

Status ParseSolvaneArguments(const std::vector<std::string>& arguments, SolvaneArguments& parsed) {
  parsed = SolvaneArguments{};
  bool given[kValueOptionCount] = {};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (const StandardOption standard = common::FindStandardOption({argument});
        standard != StandardOption::None) {
      if (parsed.standard == StandardOption::None) parsed.standard = standard;
      continue;
    }
    bool known = false;
    for (std::size_t o = 0; o < kValueOptionCount && !known; ++o) {
      const ValueOption& option = kValueOptions[o];
      Status status = Status::Ok();
      const std::optional<std::string> value =
          OptionValue(arguments, i, option.name, option.what, status);
      if (!value) continue;
      if (!status.ok()) return status;
      if (given[o]) return Status::Error(std::string(option.name) + " is given twice");
      if (!option.read(*value, parsed)) return option.bad(*value);
      given[o] = true;
      known = true;
    }
    // Anything else would be taken for nothing and bake the map: refused instead.
    if (!known) return Status::Error("unknown argument " + argument);
  }
  return Status::Ok();
}

}  // namespace baker
