#pragma once

#include <string>

namespace converter {

// The system's text is UTF-8; the Windows API speaks UTF-16. Text crosses between
// them here, at the border. Invalid sequences become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace converter
