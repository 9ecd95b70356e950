#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace common {

// Where the libraries write their console lines. The programs hand down standard
// output; tests hand down a buffer and read the lines back. The exact wording of
// every console line is part of what the tools promise: scripts and users read it.
class Console {
 public:
  virtual ~Console() = default;

  // Writes text as it stands, newlines and carriage returns included.
  virtual void Write(std::string_view text) = 0;
  // Makes what was written visible now (a progress line before a long step).
  virtual void Flush() {}

#if defined(__MINGW32__)
  __attribute__((format(gnu_printf, 2, 3)))
#else
  __attribute__((format(printf, 2, 3)))
#endif
  void
  Print(const char* format, ...);
};

// The process's standard output.
class StandardOutput final : public Console {
 public:
  void Write(std::string_view text) override;
  void Flush() override;
};

// The process's standard error, where a windowed program's messages also go.
class StandardError final : public Console {
 public:
  void Write(std::string_view text) override;
  void Flush() override;
};

// Keeps every line in memory.
class ConsoleBuffer final : public Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace common
