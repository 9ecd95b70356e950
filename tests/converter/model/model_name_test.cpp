/*
 * Runs CheckModelName over tables of typed names. An accepted name comes back through the second
 * argument, without one final .mod in either case; a refused one yields a message with the reason
 * and leaves that argument alone.
 */
#include "converter/model/model_name.h"

#include <gtest/gtest.h>

#include <string>

using common::Status;
using converter::CheckModelName;

namespace {

TEST(ModelNameTest, NamesOfOneOrdinaryFileAreTaken) {
  struct Case {
    const char* typed;
    const char* name;
  };
  // Several are near misses: COM0, LPT10, CONSOLE and nul_ only resemble device names, and
  // "..chair" has more than dots.
  const Case cases[] = {
      {"chair", "chair"},
      {"table 2", "table 2"},
      {"chair.mod", "chair"},
      {"chair.MOD", "chair"},
      {"chair.mod.mod", "chair.mod"},
      {"a.b", "a.b"},
      {"..chair", "..chair"},
      {"CONSOLE", "CONSOLE"},
      {"COM0", "COM0"},
      {"LPT10", "LPT10"},
      {"nul_", "nul_"},
      {"mod", "mod"},
      {"Modèle", "Modèle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string name = "kept";
    ASSERT_TRUE(CheckModelName(c.typed, name).ok());
    EXPECT_EQ(name, c.name);
  }
}

TEST(ModelNameTest, NamesThatAreNoOrdinaryFileAreRefused) {
  struct Case {
    const char* typed;
    const char* reason;
  };
  // The extension goes before the other checks: ".mod" leaves nothing, "....mod" leaves three dots
  // and "chair .mod" ends in a space. Device names match in either case, up to the first dot, as
  // in "nul.tar.gz".
  const Case cases[] = {
      {"", "no name"},
      {".mod", "no name"},
      {"a/b", "holds /"},
      {"a\\b", "holds \\"},
      {"c:", "holds :"},
      {"x*", "holds *"},
      {"why?", "holds ?"},
      {"say\"", "holds \""},
      {"<a", "holds <"},
      {"b>", "holds >"},
      {"a|b", "holds |"},
      {"tab\t", "control character"},
      {"\x7F", "control character"},
      {".", "only of dots"},
      {"..", "only of dots"},
      {"....mod", "only of dots"},
      {" chair", "space"},
      {"chair ", "space"},
      {"chair .mod", "space"},
      {"CON", "device"},
      {"con", "device"},
      {"Prn.txt", "device"},
      {"AUX.mod", "device"},
      {"nul.tar.gz", "device"},
      {"COM1", "device"},
      {"com9.x", "device"},
      {"LPT1", "device"},
      {"lpt9", "device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A starting value that no case produces, so any write to it on refusal shows.
    std::string name = "kept";
    const Status s = CheckModelName(c.typed, name);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.reason), std::string::npos) << s.message();
    EXPECT_EQ(name, "kept");
  }
}

}  // namespace
