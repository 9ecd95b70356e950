/*
 * Keeps a picture as one flat byte array, row after row with three bytes per pixel. Pixel access
 * does no range check, so callers must stay inside the picture; only rectangle fills are clipped.
 */
#include "tools/inspect/image.h"

#include <algorithm>

namespace inspect {

// Negative sides become 0, giving an empty picture.
Image::Image(int w, int h, Rgb fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  FillRect(0, 0, width, height, fill);
}

Rgb Image::At(int x, int y) const {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         3;
  return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

void Image::Set(int x, int y, Rgb colour) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                         3;
  pixels[at] = colour.red;
  pixels[at + 1] = colour.green;
  pixels[at + 2] = colour.blue;
}

void Image::FillRect(int x, int y, int w, int h, Rgb colour) {
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  // On a picture 4 wide, x = -2 and w = 5 fill columns 0 to 2; a rectangle wholly outside leaves
  // both loops empty.
  const int x1 = std::min(x + w, width);
  const int y1 = std::min(y + h, height);
  for (int row = y0; row < y1; ++row) {
    for (int column = x0; column < x1; ++column) Set(column, row, colour);
  }
}

}  // namespace inspect
