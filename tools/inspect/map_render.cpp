// A lit view of a map: from straight above and from above at an angle, each lit
// face coloured by its own lightmap.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/inspect/map_inspect.h"
#include "tools/inspect/raster.h"

using common::MapFace;
using common::MapVertex;

using baker::AreaGroup;
using baker::AreaPart;
using baker::kLightmapPageSide;
using baker::LightmapPage;
using baker::MapData;
using baker::MapObject;
using baker::PolygonSet;

namespace inspect {

namespace {

constexpr Rgb kBackground{24, 26, 32};
constexpr Rgb kSeparator{70, 74, 84};
constexpr int kMargin = 12;
// Both angles are in degrees, on the scale where an elevation of 90 looks straight down.
constexpr float kObliqueAzimuth = 30.0f;
constexpr float kObliqueElevation = 40.0f;

Vec3 Position(const MapVertex& vertex) {
  return {vertex.position[0], vertex.position[1], vertex.position[2]};
}

// The face's corners can be drawn: 3 or 4 of them, each a vertex of the set.
bool Drawable(const PolygonSet& set, const MapFace& face) {
  // DrawFace relies on this test: it has room for four corners and indexes the vertices without
  // checking again.
  if (face.cornerCount != 3 && face.cornerCount != 4) return false;
  for (int c = 0; c < face.cornerCount; ++c) {
    if (face.corners[c] >= set.vertices.size()) return false;
  }
  return true;
}

// The texel nearest to lightmap coordinates (u, v); texel x sits at u = x / 128.
std::uint32_t SampleTexel(const LightmapPage& page, float u, float v) {
  auto index = [](float coordinate) {
    // Adding a half before the cast rounds to the nearest texel: 0.5 gives 64.5 and so texel 64,
    // while 1.0 gives 128.5 and is clamped to 127.
    float t = coordinate * kLightmapPageSide + 0.5f;
    // The negated test also catches NaN, whose conversion to int would be undefined.
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > kLightmapPageSide - 1) t = kLightmapPageSide - 1;
    return static_cast<int>(t);
  };
  return page.texels[index(v) * kLightmapPageSide + index(u)];
}

Rgb TexelColour(std::uint32_t texel) {
  // The narrowing casts keep the low eight bits of each shift, so the texel's top byte plays no
  // part.
  return {static_cast<std::uint8_t>(texel & 0xFF), static_cast<std::uint8_t>(texel >> 8),
          static_cast<std::uint8_t>(texel >> 16)};
}

void DrawFace(const MapData& map, const PolygonSet& set, const MapFace& face, bool lit,
              const Panel& panel, Canvas& canvas) {
  Vec3 corners[4];
  for (int c = 0; c < face.cornerCount; ++c) corners[c] = Position(set.vertices[face.corners[c]]);
  // The side a face is lit from: its corners run counter-clockwise seen from there
  // (the baker's plane normal points the other way).
  const Vec3 normal = Normalise(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
  const float facing = Dot(normal, panel.camera.toward);
  // Faces turned away from the viewer are dropped, so a ceiling lit from below does not hide the
  // room under it. An edge-on face, at 0, stays.
  if (facing < 0.0f) return;

  const auto page = static_cast<std::uint16_t>(face.lightmapPage);
  // The page number indexes map.pages directly, so it is held against both the stated count and
  // the real size. A face that fails either test is drawn grey.
  const LightmapPage* lightmap =
      lit && page < map.pageCount && page < map.pages.size() ? &map.pages[page] : nullptr;
  // Grey runs from 70 edge-on to 140 facing the viewer, with 105 at 0.5. The cap absorbs rounding
  // that takes the dot product slightly above 1.
  const auto grey = static_cast<std::uint8_t>(70.0f + 70.0f * std::min(facing, 1.0f));
  const Rgb flat{grey, grey, grey};

  ScreenPoint points[4];
  for (int c = 0; c < face.cornerCount; ++c) points[c] = panel.Project(corners[c]);
  const float(&uv)[4][2] = face.lightmapCoords;
  for (int t = 0; t + 2 < face.cornerCount; ++t) {
    const int k0 = 0;
    const int k1 = t + 1;
    const int k2 = t + 2;
    if (lightmap == nullptr) {
      FillTriangle(canvas, panel, points[k0], points[k1], points[k2],
                   [&](float, float, float) { return flat; });
      continue;
    }
    FillTriangle(canvas, panel, points[k0], points[k1], points[k2],
                 [&](float w0, float w1, float w2) {
                   // The weights belong to the three points in the order passed, so the
                   // coordinates must use the same k0, k1, k2. Plain linear weights are enough
                   // because the cameras are orthographic and have no perspective to correct for.
                   const float u = w0 * uv[k0][0] + w1 * uv[k1][0] + w2 * uv[k2][0];
                   const float v = w0 * uv[k0][1] + w1 * uv[k1][1] + w2 * uv[k2][1];
                   return TexelColour(SampleTexel(*lightmap, u, v));
                 });
  }
}

}  // namespace

MapPicture RenderMap(const MapData& map, int viewWidth, int viewHeight) {
  const OrthoCamera above = CameraFromAbove(0.0f, 90.0f);
  const OrthoCamera oblique = CameraFromAbove(kObliqueAzimuth, kObliqueElevation);
  ScreenBounds aboveBounds;
  ScreenBounds obliqueBounds;
  MapPicture picture;
  // The first walk only measures, since the panels cannot be laid out until both bounds are known.
  // Counting here and not while drawing counts each undrawable face once, although there are two
  // views.
  ForEachPolygonSet(map, [&](const PolygonSet& set, bool, const std::string&) {
    for (const MapFace& face : set.faces) {
      if (!Drawable(set, face)) {
        ++picture.facesLeftOut;
        continue;
      }
      for (int c = 0; c < face.cornerCount; ++c) {
        const Vec3 p = Position(set.vertices[face.corners[c]]);
        aboveBounds.Add(above, p);
        obliqueBounds.Add(oblique, p);
      }
    }
  });

  // Each view gets a scale from its own bounds, so the two need not show the map at the same size.
  picture.above = FitPanel(above, aboveBounds,
                           FitScale(aboveBounds, viewWidth, viewHeight, kMargin), kMargin, 0, 0);
  // The extra 1 leaves a row for the separator: with an upper view 500 pixels high, the line is
  // row 500 and this panel starts at 501.
  picture.oblique =
      FitPanel(oblique, obliqueBounds, FitScale(obliqueBounds, viewWidth, viewHeight, kMargin),
               kMargin, 0, picture.above.height + 1);
  const int width = std::max(picture.above.width, picture.oblique.width);
  // Centre the narrower view.
  for (Panel* panel : {&picture.above, &picture.oblique}) {
    // Widths of 1000 and 700 move the narrower panel by 150; the wider one gets 0. Its left edge
    // and its origin move together, so that the drawing stays inside its frame.
    const int shift = (width - panel->width) / 2;
    panel->left += shift;
    panel->originX += static_cast<float>(shift);
  }
  // Created only now because its size follows from the finished layout.
  Canvas canvas(width, picture.oblique.top + picture.oblique.height, kBackground);
  canvas.image.FillRect(0, picture.above.height, width, 1, kSeparator);

  for (const Panel* panel : {&picture.above, &picture.oblique}) {
    ForEachPolygonSet(map, [&](const PolygonSet& set, bool lit, const std::string&) {
      for (const MapFace& face : set.faces) {
        // Skips the same faces as the measuring walk, so whatever is drawn was counted in the
        // bounds.
        if (Drawable(set, face)) DrawFace(map, set, face, lit, *panel, canvas);
      }
    });
  }
  // The canvas gives up its pixels here, so all drawing must be done before this line.
  picture.image = std::move(canvas.image);
  return picture;
}

}  // namespace inspect
