/*
 * Converts in two passes of the same Windows call: the first, given no buffer, returns the length
 * needed, and the second fills a string of that length.
 */
#include "converter/dialog/win32/wide_text.h"

#include <windows.h>

#include <climits>

namespace converter {

std::wstring WideFromUtf8(const std::string& text) {
  // The API takes its lengths as int and rejects a length of zero, so empty text and text beyond
  // INT_MAX both give an empty result.
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  int length = static_cast<int>(text.size());
  int wideLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), wideLength);
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty() || text.size() > INT_MAX) return std::string();
  int length = static_cast<int>(text.size());
  int utf8Length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
  return utf8;
}

}  // namespace converter
