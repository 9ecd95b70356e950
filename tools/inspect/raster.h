#pragma once

// A small software rasteriser: filled triangles with a depth buffer.

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/inspect/image.h"
#include "tools/inspect/view.h"

namespace inspect {

// A picture with a depth per pixel; a larger depth is nearer.
struct Canvas {
  Canvas(int width, int height, Rgb background)
      : image(width, height, background),
        depth(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height),
              -INFINITY) {}

  Image image;
  std::vector<float> depth;
};

// Fills the triangle a, b, c, clipped to panel's rectangle, where it is nearer
// than what the canvas holds. shade(wa, wb, wc) gives the colour of a pixel from
// its weights of the three corners (each 0-1, summing to 1). A triangle with a
// corner that is not finite, or without area, is left out. Either winding fills.
template <typename Shade>
void FillTriangle(Canvas& canvas, const Panel& panel, ScreenPoint a, ScreenPoint b, ScreenPoint c,
                  Shade&& shade) {
  for (const ScreenPoint& p : {a, b, c}) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.depth)) return;
  }
  const double area =
      (double{b.x} - a.x) * (double{c.y} - a.y) - (double{b.y} - a.y) * (double{c.x} - a.x);
  if (!std::isfinite(area) || std::fabs(area) < 1e-12) return;

  // Pixel centres inside the triangle's bounds and the panel.
  const double left = std::max(panel.left, 0);
  const double top = std::max(panel.top, 0);
  const double right = std::min<double>(panel.left + panel.width, canvas.image.width) - 1;
  const double bottom = std::min<double>(panel.top + panel.height, canvas.image.height) - 1;
  const double minX = std::max(left, std::ceil(std::min({a.x, b.x, c.x}) - 0.5));
  const double maxX = std::min(right, std::floor(std::max({a.x, b.x, c.x}) - 0.5));
  const double minY = std::max(top, std::ceil(std::min({a.y, b.y, c.y}) - 0.5));
  const double maxY = std::min(bottom, std::floor(std::max({a.y, b.y, c.y}) - 0.5));
  if (minX > maxX || minY > maxY) return;

  const int x0 = static_cast<int>(minX);
  const int x1 = static_cast<int>(maxX);
  const int y0 = static_cast<int>(minY);
  const int y1 = static_cast<int>(maxY);
  for (int y = y0; y <= y1; ++y) {
    const double py = y + 0.5;
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5;
      const double wa =
          ((double{b.x} - px) * (double{c.y} - py) - (double{b.y} - py) * (double{c.x} - px)) /
          area;
      const double wb =
          ((double{c.x} - px) * (double{a.y} - py) - (double{c.y} - py) * (double{a.x} - px)) /
          area;
      const double wc = 1.0 - wa - wb;
      if (wa < 0.0 || wb < 0.0 || wc < 0.0) continue;
      const float depth = static_cast<float>(wa * a.depth + wb * b.depth + wc * c.depth);
      float& held =
          canvas.depth[static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.image.width) +
                       static_cast<std::size_t>(x)];
      if (!(depth > held)) continue;
      held = depth;
      canvas.image.Set(
          x, y, shade(static_cast<float>(wa), static_cast<float>(wb), static_cast<float>(wc)));
    }
  }
}

}  // namespace inspect
