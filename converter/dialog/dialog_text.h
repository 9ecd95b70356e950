#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The texts the dialog shows and reads. They do not depend on the process's
// locale: a toolkit may switch LC_NUMERIC, and the dialog's numbers are always
// written and read with a decimal point.

// A number as "%f" writes it: six decimals, as 125.000000.
std::string FormatFixed(double value);

// Scans a float at the start of text as "%f" does (leading white space and a sign
// allowed, the rest of the text ignored); nothing when no number starts there.
std::optional<float> ScanFloat(std::string_view text);

// A new size as the size edits take it: the whole text one decimal number (white
// space around it allowed), above 0 and below 100 000; nothing otherwise.
std::optional<float> ParseNewSize(std::string_view text);

// The last count characters of UTF-8 text (all of it when shorter). A character
// is never cut in half.
std::string LastCharacters(const std::string& text, std::size_t count);

// The first count characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count);
