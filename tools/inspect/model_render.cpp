// Three orthographic views of model frames, flat shaded.
#include <algorithm>
#include <cmath>

#include "tools/inspect/model_inspect.h"
#include "tools/inspect/raster.h"

using common::ModelFace;
using common::ModelVertex;

namespace inspect {

namespace {

constexpr Rgb kBackground{40, 44, 52};
constexpr Rgb kFrameLine{64, 70, 82};
// Kept as floats to be scaled by the light. The factor in DrawFrame goes up to 1, so the results
// fit 8 bits.
constexpr float kSurface[3] = {205.0f, 200.0f, 188.0f};
// The share of brightness a face keeps when it lies edge-on to the light.
constexpr float kAmbient = 0.3f;

Vec3 Position(const ModelVertex& vertex) {
  return {vertex.position[0], vertex.position[1], vertex.position[2]};
}

// Turns a direction given in the camera's own axes into a unit vector in model space. The light
// thus moves with the view and falls from the same side of the picture in each one.
Vec3 Combine(const OrthoCamera& camera, float toward, float up, float right) {
  return Normalise({camera.toward.x * toward + camera.up.x * up + camera.right.x * right,
                    camera.toward.y * toward + camera.up.y * up + camera.right.y * right,
                    camera.toward.z * toward + camera.up.z * up + camera.right.z * right});
}

void DrawFrame(const ModelFrameBlock& frame, const Panel& panel, Canvas& canvas) {
  // A light over the viewer's left shoulder.
  const Vec3 light = Combine(panel.camera, 0.8f, 0.45f, -0.35f);
  for (const ModelFace& face : frame.faces) {
    // Room for four corners: a face's cornerCount must not be larger.
    Vec3 corners[4];
    ScreenPoint points[4];
    for (int c = 0; c < face.cornerCount; ++c) {
      corners[c] = Position(frame.vertices[face.corners[c]]);
      points[c] = panel.Project(corners[c]);
    }
    // The first three corners give the normal for the whole face. If they lie on one line,
    // Normalise returns the zero vector and the face gets the ambient share alone.
    const Vec3 normal = Normalise(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
    // The absolute value makes the winding of the corners irrelevant. A dot product of -0.5 gives
    // 0.3 + 0.7 * 0.5 = 0.65, and the first channel becomes 205 * 0.65, cut to 133.
    const float lit = kAmbient + (1.0f - kAmbient) * std::fabs(Dot(normal, light));
    const Rgb colour{static_cast<std::uint8_t>(kSurface[0] * lit),
                     static_cast<std::uint8_t>(kSurface[1] * lit),
                     static_cast<std::uint8_t>(kSurface[2] * lit)};
    // A fan around corner 0: a triangle is drawn once, a quad as 0-1-2 and 0-2-3.
    for (int t = 0; t + 2 < face.cornerCount; ++t) {
      FillTriangle(canvas, panel, points[0], points[t + 1], points[t + 2],
                   [&](float, float, float) { return colour; });
    }
  }
}

}  // namespace

// The axes are listed as right, up, toward. In these views Cross(right, up) is the opposite of
// toward, while CameraFromAbove makes it equal to toward; mixing the two conventions would mirror
// the model.
OrthoCamera ModelCamera(ModelView view) {
  switch (view) {
    case ModelView::Front:
      return {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    case ModelView::Side:
      return {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    case ModelView::Top:
      break;
  }
  return {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
}

ModelPicture RenderModel(const ModelFileData& model, const std::vector<std::uint32_t>& frames,
                         int viewSize) {
  constexpr int kMargin = 8;
  // One box around the shown frames: the same scale and centre everywhere.
  Vec3 low{INFINITY, INFINITY, INFINITY};
  // Starting from reversed infinities lets the first vertex set both ends; without vertices low
  // stays above high, which marks the box as empty. With the held value as first argument,
  // std::min and std::max pass over a NaN coordinate.
  Vec3 high{-INFINITY, -INFINITY, -INFINITY};
  for (std::uint32_t f : frames) {
    for (const ModelVertex& vertex : model.frames.at(f).vertices) {
      const Vec3 p = Position(vertex);
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
  }
  const bool empty = !(low.x <= high.x);
  const double extent =
      empty ? 0.0
            : std::max({double{high.x} - low.x, double{high.y} - low.y, double{high.z} - low.z});
  // The longest side of the box fills a view less its margins: an extent of 4 in a view of 320
  // gives (320 - 16) / 4 = 76 pixels per unit. A single point or an infinite extent falls back to
  // 1.
  const float scale = extent > 0.0 && std::isfinite(extent)
                          ? static_cast<float>((viewSize - 2 * kMargin) / extent)
                          : 1.0f;
  const Vec3 centre = empty ? Vec3{}
                            : Vec3{static_cast<float>((double{low.x} + high.x) / 2),
                                   static_cast<float>((double{low.y} + high.y) / 2),
                                   static_cast<float>((double{low.z} + high.z) / 2)};

  const bool strip = frames.size() > 1;
  // One frame at 320 gives a picture of 960 x 320; five frames at 160 give 800 x 480.
  const int columns = strip ? static_cast<int>(frames.size()) : 3;
  const int rows = strip ? 3 : 1;
  Canvas canvas(columns * viewSize, rows * viewSize, kBackground);
  ModelPicture picture;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::vector<Panel>& panels = picture.panels.emplace_back();
    for (int v = 0; v < 3; ++v) {
      Panel panel;
      panel.camera = ModelCamera(kModelViews[v]);
      panel.scale = scale;
      panel.left = strip ? static_cast<int>(i) * viewSize : v * viewSize;
      panel.top = strip ? v * viewSize : 0;
      panel.width = viewSize;
      panel.height = viewSize;
      // Chosen so that Panel::Project puts the box's centre in the middle of the view. The
      // vertical term below is added, not subtracted, because Project subtracts the up part.
      panel.originX = static_cast<float>(panel.left) + static_cast<float>(viewSize) / 2.0f -
                      Dot(centre, panel.camera.right) * scale;
      panel.originY = static_cast<float>(panel.top) + static_cast<float>(viewSize) / 2.0f +
                      Dot(centre, panel.camera.up) * scale;
      // A thin line between neighbouring views.
      canvas.image.FillRect(panel.left + viewSize - 1, panel.top, 1, viewSize, kFrameLine);
      canvas.image.FillRect(panel.left, panel.top + viewSize - 1, viewSize, 1, kFrameLine);
      // Drawing is clipped one pixel short at the right and bottom so that faces do not paint over
      // the lines. The origin stays as it was, and the full panel is the one handed back.
      Panel inner = panel;
      inner.width -= 1;
      inner.height -= 1;
      DrawFrame(model.frames.at(frames[i]), inner, canvas);
      panels.push_back(panel);
    }
  }
  picture.image = std::move(canvas.image);
  return picture;
}

}  // namespace inspect
