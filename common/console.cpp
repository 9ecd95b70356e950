/*
 * Formats printf-style text in full before passing it to the virtual Write in one call, while the
 * two standard consoles hand their bytes to stdio.
 */
#include "common/console.h"

#include <vector>

namespace common {

void Console::Print(const char* format, ...) {
  char small[256];
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // The first vsnprintf uses up arguments, so a second pass needs its own copy.
  va_copy(again, arguments);
  const int length = std::vsnprintf(small, sizeof small, format, arguments);
  va_end(arguments);
  if (length < 0) {
    va_end(again);
    return;
  }
  // The length excludes the NUL: 255 characters fit in small, 256 take the second pass.
  if (static_cast<std::size_t>(length) < sizeof small) {
    va_end(again);
    Write(std::string_view(small, static_cast<std::size_t>(length)));
    return;
  }
  std::vector<char> large(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(large.data(), large.size(), format, again);
  va_end(again);
  Write(std::string_view(large.data(), static_cast<std::size_t>(length)));
}

void StandardOutput::Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void StandardOutput::Flush() {
  std::fflush(stdout);
}

void StandardError::Write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void StandardError::Flush() {
  std::fflush(stderr);
}

}  // namespace common
