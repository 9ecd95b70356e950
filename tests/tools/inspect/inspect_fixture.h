#pragma once

// Helpers of the inspection tests: PNG files read back with libpng, and the
// output of a command caught in memory.

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/inspect/image.h"

namespace inspect_test {

// Reads a PNG file as 8-bit RGB; an empty image when it cannot be read.
inline inspect::Image ReadPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {};
  png.format = PNG_FORMAT_RGB;
  inspect::Image image(static_cast<int>(png.width), static_cast<int>(png.height), {});
  if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return {};
  }
  return image;
}

inline int Brightness(inspect::Rgb c) {
  return c.red + c.green + c.blue;
}

// A stream whose text is read back after the command ran.
class Captured {
 public:
  Captured() : file_(std::tmpfile()) {}
  ~Captured() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
};

// A command's exit code and what it printed.
struct CommandRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

template <typename Command>
CommandRun RunCommand(Command command, const std::vector<std::string>& arguments) {
  Captured out;
  Captured err;
  CommandRun run;
  run.exitCode = command(arguments, out.file(), err.file());
  run.out = out.text();
  run.err = err.text();
  return run;
}

inline int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

}  // namespace inspect_test
