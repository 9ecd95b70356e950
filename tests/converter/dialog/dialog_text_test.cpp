/*
 * Checks the conversions between the dialog's values and its text: numbers written with fixed
 * decimals, typed sizes read back, and strings cut to a count of characters from either end. The
 * cases need no dialog and share no state, so the tests can run in any order.
 */
#include "converter/dialog/dialog_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace converter;

namespace {

TEST(DialogTextTest, NumbersAreWrittenWithSixDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  // 0.0000005 gives zeros because its nearest double lies just below the half, while 0.0000015
  // rounds up to 0.000002.
  for (const Case& c :
       {Case{125.0, "125.000000"}, Case{83.333333333, "83.333333"}, Case{0.0, "0.000000"},
        Case{-2.5, "-2.500000"}, Case{double{124.8f}, "124.800003"},
        Case{1e20, "100000000000000000000.000000"}, Case{0.0000005, "0.000000"},
        Case{0.0000015, "0.000002"}}) {
    EXPECT_EQ(FormatFixed(c.value), c.text) << c.value;
  }
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity()), "inf");
  // The largest float has 39 digits before the point; with the point and 6 decimals that makes 46
  // characters.
  EXPECT_EQ(FormatFixed(double{std::numeric_limits<float>::max()}).size(), 46u);
}

TEST(DialogTextTest, NewSizesAreReadWhole) {
  struct Case {
    const char* text;
    float value;
  };
  for (const Case& c :
       {Case{"60", 60}, Case{"250.75", 250.75f}, Case{" 12 ", 12}, Case{"+7", 7}, Case{".5", 0.5f},
        Case{"1e3", 1000}, Case{"99999.99", 99999.99f}, Case{"147.659775", 147.659775f}}) {
    std::optional<float> value = ParseNewSize(c.text);
    // ASSERT ends the test before an empty optional would be dereferenced below.
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
  // Not one number, or not above 0 and below 100 000.
  for (const char* text : {"", " ", "abc", "x1", ".", "-", "12x", "2,5", "1 2", "0", "-3", "0x10",
                           "inf", "nan", "100000", "1e9"}) {
    EXPECT_FALSE(ParseNewSize(text).has_value()) << text;
  }
}

TEST(DialogTextTest, CharactersAreCountedWholeInUtf8) {
  EXPECT_EQ(LastCharacters("abcdef", 3), "def");
  EXPECT_EQ(LastCharacters("ab", 27), "ab");
  EXPECT_EQ(LastCharacters("", 5), "");
  // "Szék" and "ő" take two bytes each.
  EXPECT_EQ(LastCharacters("a\\Sz\xC3\xA9k\\\xC5\x91.3ds", 9), "z\xC3\xA9k\\\xC5\x91.3ds");
  EXPECT_EQ(FirstCharacters("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
  EXPECT_EQ(FirstCharacters("abc", 10), "abc");
  EXPECT_EQ(FirstCharacters("abc", 0), "");
}

}  // namespace
