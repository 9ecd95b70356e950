/*
 * Checks how ParseSolvaneArguments reads a command line, through two tables of cases. The first
 * table holds command lines that must parse, with the value expected in every checked field of
 * SolvaneArguments; the second holds command lines that must fail, with a piece of the message
 * each must give. Each case parses into a fresh SolvaneArguments, so nothing set by one case can
 * hide a mistake in the next.
 */
#include "baker/lighting/solvane_arguments.h"

#include <gtest/gtest.h>

using namespace baker;
using common::StandardOption;

namespace {

// Options may come in either order and as two arguments or joined by an equals sign. Leading zeros
// are accepted for the thread count (007 gives 7), though the second test refuses them for --extra
// and --bounce.
TEST(SolvaneArguments, TakesTheThreadCountTheMapTheSubSamplesAndTheStandardOptions) {
  const struct {
    std::vector<std::string> arguments;
    // 0 stands for no --threads at all; it cannot be confused with a given count, because
    // "--threads 0" is refused.
    int threads;
    // Counted from 0 while the command line counts from 1: "--map 6" and a name ending in 06 both
    // mean 5. Without --map it is 0, the same as for "--map 1".
    std::int32_t mapIndex;
    StandardOption standard;
    // The defaults from here on are what an absent option must give, so a row may stop early.
    // Fields fill in order: a row that sets bounces must spell out extra first.
    int extra = 0;
    int bounces = 0;
    double ambient = 1.0;
  } cases[] = {
      {{}, 0, 0, StandardOption::None},
      {{"--threads", "1"}, 1, 0, StandardOption::None},
      {{"--threads", "256"}, 256, 0, StandardOption::None},
      {{"--threads=12"}, 12, 0, StandardOption::None},
      {{"--threads", "007"}, 7, 0, StandardOption::None},
      {{"--threads", "3", "--help"}, 3, 0, StandardOption::Help},
      {{"--version", "--threads=2"}, 2, 0, StandardOption::Version},
      {{"--map", "1"}, 0, 0, StandardOption::None},
      {{"--map", "6"}, 0, 5, StandardOption::None},
      {{"--map=3", "--threads", "2"}, 2, 2, StandardOption::None},
      {{"--map", "map04"}, 0, 3, StandardOption::None},
      {{"--map", "MAP02.MP1"}, 0, 1, StandardOption::None},
      {{"--extra", "1"}, 0, 0, StandardOption::None, 1},
      {{"--extra=2", "--threads", "4"}, 4, 0, StandardOption::None, 2},
      {{"--threads=3", "--extra", "4", "--map", "2"}, 3, 1, StandardOption::None, 4},
      {{"--bounce", "0"}, 0, 0, StandardOption::None, 0, 0},
      {{"--bounce=8", "--extra", "2"}, 0, 0, StandardOption::None, 2, 8},
      {{"--ambient", "0"}, 0, 0, StandardOption::None, 0, 0, 0.0},
      {{"--ambient=1"}, 0, 0, StandardOption::None, 0, 0, 1.0},
      {{"--bounce", "2", "--ambient", "0.3"}, 0, 0, StandardOption::None, 0, 2, 0.3},
      {{"--ambient", ".25"}, 0, 0, StandardOption::None, 0, 0, 0.25},
      {{"--ambient", "1.000"}, 0, 0, StandardOption::None, 0, 0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    SolvaneArguments parsed;
    ASSERT_TRUE(ParseSolvaneArguments(c.arguments, parsed).ok());
    EXPECT_EQ(parsed.threads, c.threads);
    EXPECT_EQ(parsed.mapIndex, c.mapIndex);
    EXPECT_EQ(parsed.standard, c.standard);
    EXPECT_EQ(parsed.extra, c.extra);
    EXPECT_EQ(parsed.bounces, c.bounces);
    // Compared exactly, so the parsed text must give the very double the compiler makes of the
    // literal, also for 0.3, which has no exact binary form.
    EXPECT_EQ(parsed.ambient, c.ambient);
  }
}

// An option takes the next argument as its value whatever it looks like, so "--threads --help"
// fails on the value "--help" and does not ask for help. Asking for help does not excuse a stray
// argument after it either.
TEST(SolvaneArguments, RefusesEveryOtherCommandLineNamingWhatIsWrong) {
  const struct {
    std::vector<std::string> arguments;
    // Any part of the message will do. Refused values are written with their quotes, so that "0"
    // is not found by chance in a range such as "from 0 to 8".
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
      {{"--map"}, "needs a map number or name"},
      {{"--map", "0"}, "from 1 to 6 or a map name (map01 to map06), not \"0\""},
      {{"--map", "7"}, "\"7\""},
      {{"--map", "map07"}, "\"map07\""},
      {{"--map", "map01.mp2"}, "\"map01.mp2\""},
      {{"--map", "../map01"}, "\"../map01\""},
      {{"--map", "1", "--map=2"}, "--map is given twice"},
      {{""}, "unknown argument"},
      {{"--extra"}, "--extra needs a number of sub-samples"},
      {{"--extra", "3"}, "\"3\""},
      {{"--extra", "0"}, "\"0\""},
      {{"--extra", "8"}, "\"8\""},
      {{"--extra=02"}, "\"02\""},
      {{"--extra="}, "\"\""},
      {{"--extra", "2", "--extra=2"}, "twice"},
      {{"--bounce"}, "--bounce needs a number of bounces"},
      {{"--bounce", "9"}, "from 0 to 8, not \"9\""},
      {{"--bounce", "-1"}, "\"-1\""},
      {{"--bounce", "01"}, "\"01\""},
      {{"--bounce", "1.5"}, "\"1.5\""},
      {{"--bounce="}, "\"\""},
      {{"--bounce", "1", "--bounce", "1"}, "twice"},
      {{"--ambient"}, "--ambient needs a share from 0 to 1"},
      {{"--ambient", "1.01"}, "from 0 to 1, not \"1.01\""},
      {{"--ambient", "-0"}, "\"-0\""},
      {{"--ambient", "nan"}, "\"nan\""},
      {{"--ambient", "1e-1"}, "\"1e-1\""},
      {{"--ambient", "0.3.1"}, "\"0.3.1\""},
      {{"--ambient", "."}, "\".\""},
      {{"--ambient", "0,5"}, "\"0,5\""},
      {{"--ambient="}, "\"\""},
      {{"--ambient", "1", "--ambient=1"}, "twice"},
      {{"--extras", "2"}, "unknown argument --extras"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    SolvaneArguments parsed;
    const common::Status status = ParseSolvaneArguments(c.arguments, parsed);
    // Stops the whole test at the first command line wrongly accepted, while a wrong message below
    // lets the remaining cases run.
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find(c.named), std::string::npos) << status.message();
  }
}

}  // namespace
