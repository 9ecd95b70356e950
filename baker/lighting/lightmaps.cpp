// Lightmap pages: every patch's lumel grid becomes a block of texels in a 128 x 128
// page, placed by a first-fit scan of the current page.

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "baker/lighting/lighting.h"

namespace {

// A placement is searched only where row < 127 - height and column < 127 - width,
// so placed grids never reach the last two rows or columns of a page.
constexpr int kSearchBound = 127;

struct Placement {
  int page = 0;
  int x = 0;
  int y = 0;
};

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

  // Columns x to x + width - 1.
  static RowBits Span(int x, int width) {
    RowBits span;
    for (int c = x; c < x + width; ++c) {
      if (c < 64) {
        span.low |= std::uint64_t{1} << c;
      } else {
        span.high |= std::uint64_t{1} << (c - 64);
      }
    }
    return span;
  }
};

// Occupancy of the page being filled; earlier pages are never searched again.
class PageSpace {
 public:
  void Clear() { rows_.fill(RowBits{}); }

  // The first free place for a width x height block, lowest row first, then lowest
  // column: a place fits when none of its texels is taken.
  bool Find(int width, int height, int& foundX, int& foundY) const {
    for (int y = 0; y < kSearchBound - height; ++y) {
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
        return true;
      }
    }
    return false;
  }

  void Take(int x, int y, int width, int height) {
    RowBits span = RowBits::Span(x, width);
    for (int j = 0; j < height; ++j) {
      RowBits& row = rows_[static_cast<std::size_t>(y + j)];
      row = row | span;
    }
  }

 private:
  std::array<RowBits, kLightmapPageSide> rows_{};
};

// Places every grid, in patch order, without touching the map. Fails when the
// grids need more pages than a map holds.
Status PlaceGrids(const std::vector<Patch>& patches, std::vector<Placement>& placements,
                  int& pageCount) {
  PageSpace space;
  int page = 0;
  placements.clear();
  placements.reserve(patches.size());
  for (const Patch& patch : patches) {
    if (patch.lumels.size() !=
        static_cast<std::size_t>(patch.gridWidth) * static_cast<std::size_t>(patch.gridHeight)) {
      return Status::Error("a lumel grid was not filled; the lightmaps cannot be built");
    }
    Placement placement;
    if (!space.Find(patch.gridWidth, patch.gridHeight, placement.x, placement.y)) {
      ++page;
      if (page >= kMaxLightmapPages) {
        return Status::Error("the lightmaps need more than " + std::to_string(kMaxLightmapPages) +
                             " pages; a map holds at most " + std::to_string(kMaxLightmapPages));
      }
      space.Clear();
      placement.x = 0;
      placement.y = 0;
    }
    placement.page = page;
    space.Take(placement.x, placement.y, patch.gridWidth, patch.gridHeight);
    placements.push_back(placement);
  }
  pageCount = page + 1;
  return Status::Ok();
}

// Clamps a colour component to 0-1; a component that is not a number becomes 0.
float ClampUnit(float value) {
  if (value > 1.0f) return 1.0f;
  if (!(value >= 0.0f)) return 0.0f;
  return value;
}

std::uint32_t Channel(float value) {
  return static_cast<std::uint32_t>(255.0f * value);  // drops the fraction
}

}  // namespace

Status BuildLightmaps(BakeScene& scene, MapData& map) {
  std::vector<Placement> placements;
  int pageCount = 0;
  Status placed = PlaceGrids(scene.patches, placements, pageCount);
  if (!placed.ok()) return placed;

  map.pages.assign(static_cast<std::size_t>(pageCount), LightmapPage{});
  for (std::size_t p = 0; p < scene.patches.size(); ++p) {
    Patch& patch = scene.patches[p];
    const Placement& at = placements[p];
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
  map.pageCount = pageCount;
  return Status::Ok();
}
