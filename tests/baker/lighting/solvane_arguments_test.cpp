#include "baker/lighting/solvane_arguments.h"

#include <gtest/gtest.h>

using namespace baker;
using common::StandardOption;

namespace {

TEST(SolvaneArguments, TakesTheThreadCountAndTheStandardOptions) {
  const struct {
    std::vector<std::string> arguments;
    int threads;
    StandardOption standard;
  } cases[] = {
      {{}, 0, StandardOption::None},
      {{"--threads", "1"}, 1, StandardOption::None},
      {{"--threads", "256"}, 256, StandardOption::None},
      {{"--threads=12"}, 12, StandardOption::None},
      {{"--threads", "007"}, 7, StandardOption::None},
      {{"--threads", "3", "--help"}, 3, StandardOption::Help},
      {{"--version", "--threads=2"}, 2, StandardOption::Version},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    SolvaneArguments parsed;
    ASSERT_TRUE(ParseSolvaneArguments(c.arguments, parsed).ok());
    EXPECT_EQ(parsed.threads, c.threads);
    EXPECT_EQ(parsed.standard, c.standard);
  }
}

TEST(SolvaneArguments, RefusesEveryOtherCommandLineNamingWhatIsWrong) {
  const struct {
    std::vector<std::string> arguments;
    const char* named;
  } cases[] = {
      {{"--threads"}, "needs a number"},
      {{"--threads", "0"}, "\"0\""},
      {{"--threads", "257"}, "\"257\""},
      {{"--threads", "-1"}, "\"-1\""},
      {{"--threads", "+4"}, "\"+4\""},
      {{"--threads", "4x"}, "\"4x\""},
      {{"--threads", " 4"}, "\" 4\""},
      {{"--threads", "0x10"}, "\"0x10\""},
      {{"--threads", "99999999999"}, "\"99999999999\""},
      {{"--threads", ""}, "\"\""},
      {{"--threads="}, "\"\""},
      {{"--threads", "--help"}, "\"--help\""},
      {{"--threads", "2", "--threads", "2"}, "twice"},
      {{"--thread", "2"}, "unknown argument --thread"},
      {{"-threads", "2"}, "unknown argument -threads"},
      {{"--help", "extra"}, "unknown argument extra"},
      {{""}, "unknown argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    SolvaneArguments parsed;
    const common::Status status = ParseSolvaneArguments(c.arguments, parsed);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find(c.named), std::string::npos) << status.message();
  }
}

}  // namespace
