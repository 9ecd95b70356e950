#include "converter/dialog/dialog_text.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdlib>

#include "converter/model/model_builder.h"

namespace converter {

namespace {

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A float as the "C" locale spells it, whatever locale the desktop toolkit set.
float ScanCFloat(const char* text, char** end) {
#if defined(_WIN32)
  // The Windows programs never leave the "C" locale that every program starts in.
  return std::strtof(text, end);
#else
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtof_l(text, end, locale);
#endif
}

}  // namespace

std::string FormatFixed(double value) {
  // Enough for the widest float in fixed notation with six decimals.
  char buffer[400];
  std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

std::optional<float> ParseDecimal(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view number = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  // Decimal notation only: strtof would also take hexadecimal numbers, "inf" and "nan".
  if (number.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
  const std::string terminated(number);
  char* end = nullptr;
  const float value = ScanCFloat(terminated.c_str(), &end);
  if (end != terminated.c_str() + terminated.size()) return std::nullopt;
  return value;
}

std::optional<float> ParseNewSize(std::string_view text) {
  std::optional<float> value = ParseDecimal(text);
  if (!value || !(*value > 0.0f && *value < kLargestNewSize)) return std::nullopt;
  return value;
}

std::string LastCharacters(const std::string& text, std::size_t count) {
  std::size_t start = text.size();
  std::size_t taken = 0;
  while (start > 0 && taken < count) {
    --start;
    if (!IsContinuationByte(text[start])) ++taken;
  }
  return text.substr(start);
}

std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  std::size_t taken = 0;
  while (end < text.size()) {
    if (!IsContinuationByte(text[end])) {
      if (taken == count) break;
      ++taken;
    }
    ++end;
  }
  return text.substr(0, end);
}

}  // namespace converter
