// Lightmap pages: every patch's lumel grid becomes a block of texels in a 128 x 128
// page, placed by a first-fit scan of the current page.

#include "baker/lighting/lightmaps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/parallel_for.h"

using common::MapFace;
using common::Status;

namespace baker {

namespace {

// A placement is searched only where row < 127 - height and column < 127 - width,
// so placed grids never reach the last two rows or columns of a page.
constexpr int kSearchBound = 127;
// Grids per chunk handed to a core when the texels are copied.
constexpr std::size_t kCopyChunk = 256;

// One row of a page's occupancy: bit x is set when texel x is taken.
struct RowBits {
  std::uint64_t low = 0;   // columns 0-63
  std::uint64_t high = 0;  // columns 64-127

  RowBits operator|(RowBits o) const { return {low | o.low, high | o.high}; }
  RowBits operator&(RowBits o) const { return {low & o.low, high & o.high}; }
  RowBits operator~() const { return {~low, ~high}; }
  // Column x + shift moves to column x; nothing comes in from beyond column 127.
  RowBits operator>>(int shift) const {
    if (shift == 0) return *this;
    if (shift >= 64) return {high >> (shift - 64), 0};
    return {(low >> shift) | (high << (64 - shift)), high >> shift};
  }
  // The lowest set column, or 128 when no bit is set.
  int Lowest() const {
    if (low != 0) return std::countr_zero(low);
    if (high != 0) return 64 + std::countr_zero(high);
    return kLightmapPageSide;
  }

  // Columns x to x + width - 1 (0 <= x, x + width <= 128).
  static RowBits Span(int x, int width) { return Below(x + width) & ~Below(x); }
  // Columns 0 to end - 1.
  static RowBits Below(int end) {
    if (end <= 0) return {};
    if (end < 64) return {(std::uint64_t{1} << end) - 1, 0};
    if (end == 64) return {~std::uint64_t{0}, 0};
    if (end < 128) return {~std::uint64_t{0}, (std::uint64_t{1} << (end - 64)) - 1};
    return {~std::uint64_t{0}, ~std::uint64_t{0}};
  }
};

// Occupancy of the page being filled; earlier pages are never searched again.
class PageSpace {
 public:
  void Clear() {
    rows_.fill(RowBits{});
    longestFree_.fill(kSearchBound - 1);
    ++generation_;
  }

  // The first free place for a width x height block, lowest row first, then lowest
  // column: a place fits when none of its texels is taken. Two shortcuts give the
  // same place as trying every one:
  //  - texels are only ever taken, so a place that did not fit a block of this size
  //    never fits it later: the search starts at the row of the last place found for
  //    the same size on this page;
  //  - a row whose longest free run (within the columns a search can reach) is
  //    shorter than width rules out every place whose block covers it, so the search
  //    jumps past it.
  bool Find(int width, int height, int& foundX, int& foundY) {
    const auto size = static_cast<std::size_t>(width * (kLightmapPageSide + 1) + height);
    int y = lastRowGeneration_[size] == generation_ ? lastRow_[size] : 0;
    while (y < kSearchBound - height) {
      int blocked = -1;
      for (int j = height - 1; j >= 0; --j) {
        if (longestFree_[static_cast<std::size_t>(y + j)] < width) {
          blocked = j;
          break;
        }
      }
      if (blocked >= 0) {
        y += blocked + 1;
        continue;
      }
      RowBits taken;
      for (int j = 0; j < height; ++j) taken = taken | rows_[static_cast<std::size_t>(y + j)];
      // Bit x of fits: columns x to x + width - 1 are free in all rows of the block.
      RowBits fits = ~taken;
      for (int covered = 1; covered < width;) {
        int step = std::min(covered, width - covered);
        fits = fits & (fits >> step);
        covered += step;
      }
      int x = fits.Lowest();
      if (x < kSearchBound - width) {
        foundX = x;
        foundY = y;
        lastRow_[size] = static_cast<std::uint8_t>(y);
        lastRowGeneration_[size] = generation_;
        return true;
      }
      ++y;
    }
    return false;
  }

  void Take(int x, int y, int width, int height) {
    RowBits span = RowBits::Span(x, width);
    for (int j = 0; j < height; ++j) {
      auto row = static_cast<std::size_t>(y + j);
      rows_[row] = rows_[row] | span;
      longestFree_[row] = LongestFreeRun(rows_[row]);
    }
  }

 private:
  // Longest run of free columns among 0 to kSearchBound - 2, the columns a placed
  // block can cover.
  static int LongestFreeRun(RowBits row) {
    // runs[i], bit x: columns x to x + 2^i - 1 are all free. Only the levels found
    // are written: a zeroed array would cost more than the search (it runs for every
    // row a grid takes).
    std::uint64_t low[8];
    std::uint64_t high[8];
    const auto runs = [&](int i) { return RowBits{low[i], high[i]}; };
    RowBits free = ~row & RowBits::Span(0, kSearchBound - 1);
    if (free.Lowest() == kLightmapPageSide) return 0;
    low[0] = free.low;
    high[0] = free.high;
    int level = 0;
    while (level < 7) {
      RowBits longer = runs(level) & (runs(level) >> (1 << level));
      if (longer.Lowest() == kLightmapPageSide) break;
      ++level;
      low[level] = longer.low;
      high[level] = longer.high;
    }
    // A run of 2^level exists and none of twice that: add shorter powers while a run
    // that long still exists.
    int length = 1 << level;
    RowBits found = runs(level);
    for (int i = level - 1; i >= 0; --i) {
      RowBits longer = found & (runs(i) >> length);
      if (longer.Lowest() != kLightmapPageSide) {
        found = longer;
        length += 1 << i;
      }
    }
    return length;
  }

  // Per block size (width x 129 + height): the row of the last place found on the
  // page of generation lastRowGeneration_.
  static constexpr std::size_t kSizes = (kLightmapPageSide + 1) * (kLightmapPageSide + 1);
  std::vector<std::uint8_t> lastRow_ = std::vector<std::uint8_t>(kSizes, 0);
  std::vector<std::uint32_t> lastRowGeneration_ = std::vector<std::uint32_t>(kSizes, 0);
  std::uint32_t generation_ = 1;

  std::array<RowBits, kLightmapPageSide> rows_{};
  std::array<int, kLightmapPageSide> longestFree_ = MakeFilled(kSearchBound - 1);

  static std::array<int, kLightmapPageSide> MakeFilled(int value) {
    std::array<int, kLightmapPageSide> filled;
    filled.fill(value);
    return filled;
  }
};

// Clamps a colour component to 0-1; a component that is not a number becomes 0.
float ClampUnit(float value) {
  if (value > 1.0f) return 1.0f;
  if (!(value >= 0.0f)) return 0.0f;
  return value;
}

std::uint32_t Channel(float value) {
  return static_cast<std::uint32_t>(255.0f * value);  // drops the fraction
}

// Turns the lumels of patch into texels (clamping them in place) at its place, and
// writes the face's page and lightmap coordinates.
void CopyGrid(Patch& patch, const GridPlacement& at, MapData& map) {
  LightmapPage& page = map.pages[static_cast<std::size_t>(at.page)];
  for (int j = 0; j < patch.gridHeight; ++j) {
    for (int i = 0; i < patch.gridWidth; ++i) {
      Colour& colour = patch.lumels[static_cast<std::size_t>(j * patch.gridWidth + i)].colour;
      colour.red = ClampUnit(colour.red);
      colour.green = ClampUnit(colour.green);
      colour.blue = ClampUnit(colour.blue);
      std::uint32_t texel =
          Channel(colour.red) + 256 * Channel(colour.green) + 65536 * Channel(colour.blue);
      page.texels[(at.y + j) * kLightmapPageSide + at.x + i] = texel;
    }
  }

  MapFace& face = *patch.face;
  face.lightmapPage = static_cast<std::int16_t>(at.page);
  for (int k = 0; k < patch.cornerCount; ++k) {
    face.lightmapCoords[k][0] = patch.lightmapCoords[k][0] + static_cast<float>(at.x) / 128.0f;
    face.lightmapCoords[k][1] = patch.lightmapCoords[k][1] + static_cast<float>(at.y) / 128.0f;
  }
}

bool FitsAPage(GridSize size) {
  return size.width >= 0 && size.width <= kMaxGridSide && size.height >= 0 &&
         size.height <= kMaxGridSide;
}

GridSize SizeOf(const Patch& patch) {
  return {patch.gridWidth, patch.gridHeight};
}

common::LargeVector<GridSize> SizesOf(const PatchArray& patches) {
  common::LargeVector<GridSize> sizes(patches.size());
  for (std::size_t p = 0; p < patches.size(); ++p) sizes[p] = SizeOf(patches[p]);
  return sizes;
}

Status GridTooLarge() {
  return Status::Error("a lumel grid is larger than a lightmap page");
}

// Whether layout holds the place of every grid of patches at its present size.
bool Placed(const LightmapLayout& layout, const PatchArray& patches) {
  // A layout that PlaceGrids made has at least one page.
  if (!layout.status.ok() || layout.pageCount < 1 || layout.placements.size() != patches.size()) {
    return false;
  }
  for (std::size_t p = 0; p < patches.size(); ++p) {
    const GridPlacement& at = layout.placements[p];
    if (at.width != patches[p].gridWidth || at.height != patches[p].gridHeight) return false;
  }
  return true;
}

// The first of patches[0, looked) whose grid is larger than a page or was not
// filled, as a fault.
Status CheckGrids(const PatchArray& patches, std::size_t looked) {
  for (std::size_t p = 0; p < looked; ++p) {
    const Patch& patch = patches[p];
    if (!FitsAPage(SizeOf(patch))) return GridTooLarge();
    if (patch.lumels.size() !=
        static_cast<std::size_t>(patch.gridWidth) * static_cast<std::size_t>(patch.gridHeight)) {
      return Status::Error("a lumel grid was not filled; the lightmaps cannot be built");
    }
  }
  return Status::Ok();
}

}  // namespace

LightmapLayout PlaceGrids(const PatchArray& patches) {
  const common::LargeVector<GridSize> sizes = SizesOf(patches);
  return PlaceGrids(sizes);
}

LightmapLayout PlaceGrids(std::span<const GridSize> sizes) {
  LightmapLayout layout;
  PageSpace space;
  int page = 0;
  layout.placements.reserve(sizes.size());
  for (std::size_t p = 0; p < sizes.size(); ++p) {
    const GridSize size = sizes[p];
    layout.failedPatch = p;
    if (!FitsAPage(size)) {
      layout.status = GridTooLarge();
      return layout;
    }
    GridPlacement placement{0, 0, 0, size.width, size.height};
    if (!space.Find(size.width, size.height, placement.x, placement.y)) {
      ++page;
      if (page >= kMaxLightmapPages) {
        layout.status =
            Status::Error("the lightmaps need more than " + std::to_string(kMaxLightmapPages) +
                          " pages; a map holds at most " + std::to_string(kMaxLightmapPages));
        return layout;
      }
      space.Clear();
      placement.x = 0;
      placement.y = 0;
    }
    placement.page = page;
    space.Take(placement.x, placement.y, size.width, size.height);
    layout.placements.push_back(placement);
  }
  layout.failedPatch = sizes.size();
  layout.pageCount = page + 1;
  return layout;
}

GridPlacing::GridPlacing(const PatchArray& patches)
    : sizes_(SizesOf(patches)), job_([this] {
        layout_ = PlaceGrids(sizes_);
        sizes_ = common::LargeVector<GridSize>();  // given back, not only emptied
      }) {}

const LightmapLayout& GridPlacing::Layout() {
  job_.Wait();
  return layout_;
}

Status BuildLightmaps(BakeScene& scene, MapData& map) {
  // The lights are transferred: their boxes and the patch tree are not needed while
  // the pages are, and are let go of before the pages take memory.
  scene.boxes = std::vector<LightBoxes>{};
  scene.tree = PatchTree{};
  const PatchArray& patches = scene.patches;
  // The places are used where they are kept, never copied: the pages come at the
  // bake's peak of memory.
  LightmapLayout placedHere;
  const LightmapLayout* kept = &scene.layout;
  if (!Placed(*kept, patches) && scene.placing) kept = &scene.placing->Layout();
  const LightmapLayout& layout =
      Placed(*kept, patches) ? *kept : (placedHere = PlaceGrids(patches));
  // While one core clears the pages, the other checks each grid, up to the one whose
  // place was not found, in patch order: the first fault stops the pages.
  Status checked = Status::Ok();
  common::LargeVector<LightmapPage> pages;
  ParallelFor(2, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t task = begin; task < end; ++task) {
      if (task == 1) {
        if (layout.status.ok()) pages.resize(static_cast<std::size_t>(layout.pageCount));
        continue;
      }
      checked = CheckGrids(patches, std::min(patches.size(), layout.failedPatch + 1));
    }
  });
  if (!checked.ok()) return checked;
  if (!layout.status.ok()) return layout.status;

  map.pages = std::move(pages);
  // Every grid has texels of its own, so the grids are copied on every core.
  ParallelFor(patches.size(), kCopyChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      CopyGrid(scene.patches[p], layout.placements[p], map);
    }
  });
  map.pageCount = layout.pageCount;
  return Status::Ok();
}

}  // namespace baker
