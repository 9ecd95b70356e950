#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"

namespace inspect {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// An RGB picture, 8 bits per channel, rows top to bottom.
struct Image {
  Image() = default;
  Image(int width, int height, Rgb fill);

  Rgb At(int x, int y) const;
  void Set(int x, int y, Rgb colour);
  // Fills the rectangle of w x h pixels at (x, y), clipped to the picture.
  void FillRect(int x, int y, int w, int h, Rgb colour);

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3 bytes
};

// Writes image as a PNG file at a system path, through a temporary file.
common::Status WritePng(const Image& image, const std::string& systemPath);

}  // namespace inspect
