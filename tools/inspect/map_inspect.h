#pragma once

// Looking into a map: a summary, the pages as pictures, a lit view of the level
// and a 3D page to walk through it.

#include <cstdint>
#include <cstdio>
#include <functional>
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

// Calls visit(set, lit, label) for every polygon set of the map in file order, label
// naming it as "area 0 own set", "area 0 part 2", "area 0 group 1 base set", "area 0
// group 1 further set 0", "object 3 set A" and so on.
void ForEachPolygonSet(
    const baker::MapData& map,
    const std::function<void(const baker::PolygonSet&, bool lit, const std::string& label)>& visit);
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

// A light's place in world units: the file holds tenths with z mirrored.
Vec3 LightWorldPosition(const baker::MapLight& light);

// Where the page's first-person view starts: the eye and a unit look direction.
// Inside the map near its first light, turned to it (the slope of the look halved,
// so that the floor shows as well): of the places 40, 60 and 80
// per cent of the way from the light to what stops a horizontal ray in one of
// eight directions, the one that sees the light from farthest, with a quarter of
// that distance free around it,
// raised or lowered halfway between what lies below and above. A map without
// lights starts in the middle of its faces' box looking toward -z.
struct MapStartView {
  Vec3 eye;
  Vec3 forward{0.0f, 0.0f, -1.0f};
};
MapStartView StartView(const baker::MapData& map);

// The map as one self-contained HTML page (WebGL 2): every face that can be drawn,
// lit faces with their own lightmap pages, the lights, a first-person view from
// StartView. name is shown in its corner line; facesLeftOut counts the faces whose
// corners are not vertices of their set or not finite.
std::string MapPage(const baker::MapData& map, const std::string& name, std::int64_t& facesLeftOut);

}  // namespace inspect
