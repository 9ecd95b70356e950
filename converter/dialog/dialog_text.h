#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace converter {

// The texts the dialog shows and reads. They do not depend on the process's
// locale: a toolkit may switch LC_NUMERIC, and the dialog's numbers are always
// written and read with a decimal point.

// A number as "%f" writes it: six decimals, as 125.000000.
std::string FormatFixed(double value);

// The whole text as one decimal number, white space around it allowed; nothing
// when it is not one.
std::optional<float> ParseDecimal(std::string_view text);

// A new size as the size edits take it: a decimal number above 0 and below 100 000.
std::optional<float> ParseNewSize(std::string_view text);

// The last count characters of UTF-8 text (all of it when shorter). A character
// is never cut in half.
std::string LastCharacters(const std::string& text, std::size_t count);

// The first count characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count);

}  // namespace converter
