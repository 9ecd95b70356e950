#pragma once

// Looking into a map: a summary, the pages as pictures and a lit view of the level.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "baker/map/map_data.h"
#include "common/status.h"
#include "tools/inspect/image.h"
#include "tools/inspect/view.h"

namespace inspect {

struct MapSummary {
  std::int32_t areas = 0;
  std::int32_t parts = 0;
  std::int32_t groups = 0;
  std::int32_t furtherSets = 0;
  std::int32_t objects = 0;
  std::int32_t litSets = 0;
  std::int32_t unlitSets = 0;
  std::int64_t litFaces = 0;
  std::int64_t unlitFaces = 0;
  std::int64_t vertices = 0;
  std::int32_t lights = 0;
  std::int32_t pointLights = 0;     // lights with a point term
  std::int32_t directedLights = 0;  // lights with a directed term
  bool baked = false;
  std::int32_t pages = 0;
  std::vector<double> pageFill;       // per page, the share of texels that are not black (0-1)
  double fill = 0.0;                  // over all pages
  std::int64_t facesWithoutPage = 0;  // lit faces of a baked map naming no page of it
};

MapSummary SummariseMap(const baker::MapData& map, bool baked);
void PrintMapSummary(const MapSummary& summary, const std::string& name, std::FILE* out);

// "page-000.png", "page-001.png", ...
std::string PageFileName(std::int32_t page);
// The page's texels as a 128 x 128 picture, one pixel per texel.
Image PageImage(const baker::LightmapPage& page);
// Writes every page of map into folder (created when missing).
common::Status WritePageImages(const baker::MapData& map, const std::string& folder);

// Each view of the map render fits into this many pixels.
constexpr int kMapViewWidth = 1600;
constexpr int kMapViewHeight = 800;

struct MapPicture {
  Image image;
  Panel above;                    // the map seen from straight above, on top
  Panel oblique;                  // seen from above at an angle, below it
  std::int64_t facesLeftOut = 0;  // faces whose corners cannot be drawn
};

// Draws the faces of map seen from their front (the side a lit face is lit from):
// a lit face with a page is coloured by its lightmap through its lightmap
// coordinates; other faces are grey, shaded by the angle they face the viewer.
MapPicture RenderMap(const baker::MapData& map, int viewWidth = kMapViewWidth,
                     int viewHeight = kMapViewHeight);

}  // namespace inspect
