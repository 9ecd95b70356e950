/*
 * Turns viewing angles into camera axes and fits what a camera sees into a rectangle of pixels.
 * Points go into a ScreenBounds through one camera; FitScale turns the finished bounds into pixels
 * per unit, and FitPanel sizes and centres a panel for them. Panel::Project then maps single
 * points with the camera, scale and origin stored in the panel. Bounds hold only for the camera
 * they were gathered with, so the panel must get that same one, and they must be complete before
 * the scale is taken.
 */
#include "tools/inspect/view.h"

#include <algorithm>
#include <numbers>

namespace inspect {

OrthoCamera CameraFromAbove(float azimuthDegrees, float elevationDegrees) {
  const float toRadians = std::numbers::pi_v<float> / 180.0f;
  const float azimuth = azimuthDegrees * toRadians;
  const float elevation = elevationDegrees * toRadians;
  OrthoCamera camera;
  camera.toward = Normalise({std::sin(azimuth) * std::cos(elevation), std::sin(elevation),
                             std::cos(azimuth) * std::cos(elevation)});
  // Straight down the horizon's direction is undefined: keep +x to the right.
  camera.right = Normalise({std::cos(azimuth), 0.0f, -std::sin(azimuth)});
  // The order of the product matters, as swapping it turns the picture upside down. Straight down
  // at azimuth 0, toward (0, 1, 0) and right (1, 0, 0) give up (0, 0, -1).
  camera.up = Cross(camera.toward, camera.right);
  return camera;
}

void ScreenBounds::Add(const OrthoCamera& camera, Vec3 point) {
  const float x = Dot(point, camera.right);
  const float y = Dot(point, camera.up);
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  minX = std::min(minX, x);
  maxX = std::max(maxX, x);
  minY = std::min(minY, y);
  maxY = std::max(maxY, y);
}

// The up part is subtracted because picture rows count downwards. Depth stays in world units,
// unscaled.
ScreenPoint Panel::Project(Vec3 point) const {
  return {originX + Dot(point, camera.right) * scale, originY - Dot(point, camera.up) * scale,
          Dot(point, camera.toward)};
}

float FitScale(const ScreenBounds& bounds, int maxWidth, int maxHeight, int margin) {
  if (bounds.empty()) return 1.0f;
  const double w = double{bounds.maxX} - bounds.minX;
  const double h = double{bounds.maxY} - bounds.minY;
  // The tighter direction decides: 10 x 4 units in 320 x 200 pixels with a margin of 10 give
  // min(30, 45) = 30. A direction without extent sets no limit.
  const double room = std::min(w > 0 ? (maxWidth - 2.0 * margin) / w : INFINITY,
                               h > 0 ? (maxHeight - 2.0 * margin) / h : INFINITY);
  // Catches bounds without extent both ways, and margins that leave no room.
  if (!std::isfinite(room) || !(room > 0)) return 1.0f;
  return static_cast<float>(room);
}

Panel FitPanel(const OrthoCamera& camera, const ScreenBounds& bounds, float scale, int margin,
               int left, int top) {
  Panel panel;
  panel.camera = camera;
  panel.scale = scale;
  panel.left = left;
  panel.top = top;
  double w = 0;
  double h = 0;
  if (!bounds.empty()) {
    // The cap keeps the conversion to int below within range for huge bounds.
    w = std::min((double{bounds.maxX} - bounds.minX) * scale, 1.0e5);
    h = std::min((double{bounds.maxY} - bounds.minY) * scale, 1.0e5);
  }
  // A hair below a whole pixel is rounding, not another pixel.
  panel.width = static_cast<int>(std::ceil(std::max(w - 1e-3, 0.0))) + 2 * margin;
  // A height of 180.0005 with a margin of 10 gives 200 pixels; without the small allowance it
  // would be 201.
  panel.height = static_cast<int>(std::ceil(std::max(h - 1e-3, 0.0))) + 2 * margin;
  // Empty bounds hold infinities, whose midpoint is not a number, so the origin then stays 0.
  if (!bounds.empty()) {
    // Centre the bounds in the panel.
    panel.originX = static_cast<float>(left + panel.width / 2.0 -
                                       (double{bounds.minX} + bounds.maxX) / 2.0 * scale);
    panel.originY = static_cast<float>(top + panel.height / 2.0 +
                                       (double{bounds.minY} + bounds.maxY) / 2.0 * scale);
  }
  return panel;
}

}  // namespace inspect
