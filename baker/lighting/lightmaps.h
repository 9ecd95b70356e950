#pragma once

// Lightmap pages, the last stage of a bake: the grids placed in 128 x 128 pages,
// their lumels turned into texels, and each lit face's page and coordinates.

#include <cstddef>
#include <cstdint>
#include <span>

#include "baker/lighting/parallel_for.h"
#include "baker/lighting/patches.h"
#include "baker/map/map_data.h"
#include "common/large_block.h"
#include "common/status.h"

namespace baker {

struct BakeScene;  // bake_driver.h

// Where a grid goes in the lightmap pages: its page and the texel of its lumel (0, 0),
// for a grid of the size it had when it was placed.
struct GridPlacement {
  std::int32_t page = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The places of all grids, in patch order (see PlaceGrids).
struct LightmapLayout {
  common::LargeVector<GridPlacement> placements;  // by patch number, up to the first that failed
  std::int32_t pageCount = 0;
  // Why the grids cannot be placed, at patch failedPatch; placements holds the ones
  // before it.
  common::Status status = common::Status::Ok();
  std::size_t failedPatch = 0;
};

// Places the grids of patches, in patch order, by a first-fit scan of the current
// page; a grid that fits nowhere on it opens the next page. Looks at the grids' sizes
// alone. Fails at a grid larger than a page, or one that needs more than
// kMaxLightmapPages pages.
LightmapLayout PlaceGrids(const PatchArray& patches);

// A grid's size, all that placing it looks at.
struct GridSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
LightmapLayout PlaceGrids(std::span<const GridSize> sizes);

// The grids of patches placed on a thread aside (AsideJob) while the bake goes on:
// the first-fit scan must go in patch order, on one core. Keeps the grids' sizes of
// its own, so the patches may change meanwhile.
class GridPlacing {
 public:
  explicit GridPlacing(const PatchArray& patches);
  const LightmapLayout& Layout();  // waits for the places

 private:
  common::LargeVector<GridSize> sizes_;
  LightmapLayout layout_;
  AsideJob job_;  // last: it starts once sizes_ is filled, and ends first
};

// Turns the lumel colours into texels (clamping them to 0-1 in place), packs the
// grids into 128 x 128 pages of map, and writes each lit face's page and lightmap
// coordinates. Fails, before any face is changed, when the grids need more than
// kMaxLightmapPages pages. Uses scene.layout, or else the places of scene.placing,
// where it holds the place of every grid at its present size, and places the grids
// itself otherwise. Releases scene.boxes and scene.tree first: the lights are
// transferred.
common::Status BuildLightmaps(BakeScene& scene, MapData& map);

}  // namespace baker
