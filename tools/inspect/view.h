#pragma once

// Orthographic views for the pictures: a camera is three unit axes, a panel places
// what the camera sees into a rectangle of the picture at a fitted scale.

#include <cmath>

namespace inspect {

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

inline Vec3 Sub(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline float Dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// a over its length; the zero vector for a zero or non-finite length.
inline Vec3 Normalise(Vec3 a) {
  const float length = std::sqrt(Dot(a, a));
  if (!(length > 0.0f) || !std::isfinite(length)) return {};
  return {a.x / length, a.y / length, a.z / length};
}
inline bool IsFinite(Vec3 a) {
  return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// A world point is seen at (Dot(p, right), Dot(p, up)); toward points from the
// scene to the viewer, so a larger Dot(p, toward) is nearer.
struct OrthoCamera {
  Vec3 right;
  Vec3 up;
  Vec3 toward;
};

// A camera for a world whose y axis points up, looking down at the scene from
// elevation degrees above the horizon, from the +z side turned azimuth degrees
// toward +x. Straight down (elevation 90) keeps +x to the right and +z down.
OrthoCamera CameraFromAbove(float azimuthDegrees, float elevationDegrees);

// Extent of the points a camera sees, in its screen axes.
struct ScreenBounds {
  float minX = INFINITY;
  float minY = INFINITY;
  float maxX = -INFINITY;
  float maxY = -INFINITY;
  void Add(const OrthoCamera& camera, Vec3 point);  // ignores non-finite points
  bool empty() const { return !(minX <= maxX && minY <= maxY); }
};

// A point on a panel: picture pixels (x right, y down) and nearness.
struct ScreenPoint {
  float x = 0.0f;
  float y = 0.0f;
  float depth = 0.0f;
};

// A rectangle of the picture showing one camera's view at a fixed scale.
struct Panel {
  OrthoCamera camera;
  float scale = 1.0f;    // pixels per world unit
  float originX = 0.0f;  // picture place of screen point (0, 0)
  float originY = 0.0f;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  ScreenPoint Project(Vec3 point) const;
};

// The panel at (left, top) that shows bounds at scale with margin pixels all round;
// its size follows the bounds. Empty bounds give a panel of 2 * margin square.
Panel FitPanel(const OrthoCamera& camera, const ScreenBounds& bounds, float scale, int margin,
               int left, int top);

// The largest scale at which bounds fit into maxWidth x maxHeight with margin pixels
// all round; 1 for empty bounds or bounds without extent.
float FitScale(const ScreenBounds& bounds, int maxWidth, int maxHeight, int margin);

}  // namespace inspect
