/*
 * Checks how BuildLightmaps packs lumel grids onto 128 x 128 texel pages and writes the outcome
 * back to map faces and page texels. Most tests build a GridScene directly from grid sizes, run
 * the packing and read each place back from the face coordinates; the others go through
 * CreatePatches, so that real faces supply the grids. Expected places come from hand-worked cases
 * or from PlainScan, a slow reference that tests texel by texel. Later tests cover reuse of a
 * stored layout, colour packing, coordinate shifts and the page limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/baker/lighting/bake_fixture.h"

using namespace common;
using namespace baker;

namespace {

// Patches with bare grids of the given sizes, each with its own face.
struct GridScene {
  // Sized once in the constructor and not grown afterwards, because the patches hold pointers into
  // it. In a copied GridScene the patches would still point at the original's faces.
  std::vector<MapFace> faces;
  BakeScene scene;
  MapData map;

  explicit GridScene(const std::vector<std::pair<int, int>>& sizes) : faces(sizes.size()) {
    for (std::size_t p = 0; p < sizes.size(); ++p) {
      Patch patch;
      patch.cornerCount = 4;
      patch.face = &faces[p];
      patch.gridWidth = sizes[p].first;
      patch.gridHeight = sizes[p].second;
      patch.lumels.resize(static_cast<std::size_t>(patch.gridWidth * patch.gridHeight));
      for (int k = 0; k < 4; ++k) {
        // One texel in from the grid's corner, the offset that PlaceOf takes off again.
        patch.lightmapCoords[k][0] = 1.0f / 128;
        patch.lightmapCoords[k][1] = 1.0f / 128;
      }
      scene.patches.push_back(std::move(patch));
    }
  }

  // Where grid p went, read back from its face: (page, x, y) in texels.
  std::array<int, 3> PlaceOf(std::size_t p) const {
    // Meaningful only after BuildLightmaps has succeeded, which adds the place to the patch
    // coordinates: a grid at x = 4 gets (1 + 4) / 128, and times 128 minus 1 gives 4 again.
    // Rounding absorbs float error.
    const MapFace& face = faces[p];
    return {face.lightmapPage, static_cast<int>(std::lround(face.lightmapCoords[0][0] * 128 - 1)),
            static_cast<int>(std::lround(face.lightmapCoords[0][1] * 128 - 1))};
  }
};

std::vector<std::pair<int, int>> Grids(std::size_t count, int width, int height) {
  return std::vector<std::pair<int, int>>(count, {width, height});
}

// A w x h grid may start at x < 127 - w and y < 127 - h. For 4 x 4 the last start is 120, which
// gives 31 starts per row and 31 rows, so 961 grids fill a page and patch 961, counted from 0,
// opens page 1.
TEST(BuildLightmaps, PacksGridsFirstFitWithinTheSearchBounds) {
  struct Expected {
    std::size_t patch;
    std::array<int, 3> place;  // page, x, y
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> grids;
    std::vector<Expected> expected;
    int pageCount;
  };
  // 127 - 127 leaves no column to try, so even the empty page 0 is passed over. On page 1 the wide
  // grid covers rows 0 to 3 up to column 126, which pushes the 3 x 3 grid down to row 4.
  std::vector<std::pair<int, int>> wideFirst = {{127, 4}, {3, 3}};
  // 127 - 126 leaves (0, 0) as the only start. Every start open to the 3 x 3 grid is then covered,
  // since those end at 123.
  std::vector<std::pair<int, int>> bigFirst = {{126, 126}, {3, 3}};
  // In the last case the 70 x 10 grid can start no further right than column 56, which the first
  // grid covers, so it drops to row 4. The second 60 x 4 grid still fits above it at column 60,
  // and the 4 x 4 grid follows at 120.
  const Case cases[] = {
      {"33 grids of 4 x 4",
       Grids(33, 4, 4),
       {{0, {0, 0, 0}}, {1, {0, 4, 0}}, {30, {0, 120, 0}}, {31, {0, 0, 4}}, {32, {0, 4, 4}}},
       1},
      {"962 grids of 4 x 4", Grids(962, 4, 4), {{960, {0, 120, 120}}, {961, {1, 0, 0}}}, 2},
      {"a grid 127 wide opens a page at once", wideFirst, {{0, {1, 0, 0}}, {1, {1, 0, 4}}}, 2},
      {"126 x 126 fills a page", bigFirst, {{0, {0, 0, 0}}, {1, {1, 0, 0}}}, 2},
      {"a grid 128 high opens a page",
       {{3, 3}, {2, 128}, {3, 3}},
       {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {1, 2, 0}}},
       2},
      {"the scan skips past taken texels and reuses gaps",
       {{60, 4}, {70, 10}, {60, 4}, {4, 4}},
       {{1, {0, 0, 4}}, {2, {0, 60, 0}}, {3, {0, 120, 0}}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridScene grids(c.grids);
    ASSERT_TRUE(BuildLightmaps(grids.scene, grids.map).ok());
    EXPECT_EQ(grids.map.pageCount, c.pageCount);
    EXPECT_EQ(grids.map.pages.size(), static_cast<std::size_t>(c.pageCount));
    for (const Expected& e : c.expected) {
      EXPECT_EQ(grids.PlaceOf(e.patch), e.place) << "patch " << e.patch;
    }
  }
}

// The placement rule spelled out texel by texel: rows y < 127 - h, columns
// x < 127 - w, first place whose texels are all free, else (0, 0) of a new page.
std::vector<std::array<int, 3>> PlainScan(const std::vector<std::pair<int, int>>& grids) {
  // One page of flags is enough, because a page is not revisited once a later one has been opened.
  std::vector<std::uint8_t> taken(kLightmapPageTexels, 0);
  std::vector<std::array<int, 3>> places;
  int page = 0;
  for (auto [w, h] : grids) {
    int foundX = -1;
    int foundY = -1;
    // Rows are the outer loop, so the lowest y wins and then the lowest x. A side of 127 or more
    // leaves its loop without a single pass.
    for (int y = 0; y < 127 - h && foundX < 0; ++y) {
      for (int x = 0; x < 127 - w && foundX < 0; ++x) {
        bool free = true;
        for (int j = 0; j < h && free; ++j) {
          for (int i = 0; i < w && free; ++i)
            free = taken[static_cast<std::size_t>((y + j) * 128 + x + i)] == 0;
        }
        if (free) {
          foundX = x;
          foundY = y;
        }
      }
    }
    // A new page takes the grid at (0, 0) without a bounds test, which is how sides of 127 and 128
    // get a place at all.
    if (foundX < 0) {
      ++page;
      std::fill(taken.begin(), taken.end(), 0);
      foundX = 0;
      foundY = 0;
    }
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i)
        taken[static_cast<std::size_t>((foundY + j) * 128 + foundX + i)] = 1;
    }
    places.push_back({page, foundX, foundY});
  }
  return places;
}

TEST(BuildLightmaps, PlacesGridsExactlyLikeAPlainScan) {
  // Which sides of every bigEvery-th grid are drawn from 2-128.
  enum class Big { kBoth, kWidth, kHeight };
  struct Mix {
    const char* name;
    unsigned seed;
    int count;
    int smallLow, smallHigh;  // side range of the other grids and sides
    // Grid 0 is always a big one, as 0 % bigEvery is 0. With 1000000 it is the only one.
    int bigEvery;
    Big big;
    // Lower bound that shows the mix really spills over. For example, 9 x 9 grids have 14 starts
    // each way, so at most 196 fit on a page and about 1000 need more than five.
    int minPages;
  };
  const Mix mixes[] = {
      {"small grids and a few large ones", 5, 700, 2, 14, 25, Big::kBoth, 5},
      {"wide strips that leave ragged rows", 6, 900, 2, 6, 2, Big::kWidth, 4},
      {"tall and narrow grids", 7, 900, 2, 5, 3, Big::kHeight, 4},
      {"one size filling page after page", 8, 1000, 9, 9, 1000000, Big::kBoth, 5},
      {"mid-sized grids", 9, 600, 10, 40, 7, Big::kBoth, 10},
  };
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.name);
    // The seed fixes the generator's sequence, but standard libraries may map it to different
    // sizes. Expected places are therefore computed from the sizes drawn, not written down.
    std::mt19937 random(mix.seed);
    std::uniform_int_distribution<int> small(mix.smallLow, mix.smallHigh);
    std::uniform_int_distribution<int> any(2, 128);
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < mix.count; ++i) {
      bool big = i % mix.bigEvery == 0;
      int width = big && mix.big != Big::kHeight ? any(random) : small(random);
      int height = big && mix.big != Big::kWidth ? any(random) : small(random);
      sizes.push_back({width, height});
    }
    GridScene grids(sizes);
    ASSERT_TRUE(BuildLightmaps(grids.scene, grids.map).ok());
    std::vector<std::array<int, 3>> expected = PlainScan(sizes);
    for (std::size_t p = 0; p < sizes.size(); ++p) {
      ASSERT_EQ(grids.PlaceOf(p), expected[p]) << "grid " << p;
    }
    // Pages only count upwards, so the last grid lies on the last page.
    EXPECT_EQ(grids.map.pageCount, expected.back()[0] + 1);
    EXPECT_GE(grids.map.pageCount, mix.minPages);  // pages filled up and spilled over
  }
}

// CreatePatches places the grids while it fills them; BuildLightmaps takes those
// places only while every grid still has the size it was placed with.
TEST(BuildLightmaps, UsesTheStoredLayoutOnlyForTheGridsItWasMadeFor) {
  std::vector<std::pair<int, int>> sizes;
  // Widths run from 3 to 42 and heights from 2 to 31, so each grid has starts within the bounds.
  for (int i = 0; i < 300; ++i) sizes.emplace_back(3 + (i * 7) % 40, 2 + (i * 11) % 30);
  GridScene fresh(sizes);
  ASSERT_TRUE(BuildLightmaps(fresh.scene, fresh.map).ok());

  GridScene stored(sizes);
  stored.scene.layout = PlaceGrids(stored.scene.patches);
  ASSERT_TRUE(stored.scene.layout.status.ok());
  // A stored place is taken as it stands: grid 0 moves to where the layout says.
  stored.scene.layout.placements[0].x = 100;
  ASSERT_TRUE(BuildLightmaps(stored.scene, stored.map).ok());
  EXPECT_EQ(stored.PlaceOf(0), (std::array<int, 3>{0, 100, 0}));
  // The other grids stay where a fresh packing puts them, although grid 0 has been moved.
  for (std::size_t p = 1; p < sizes.size(); ++p) ASSERT_EQ(stored.PlaceOf(p), fresh.PlaceOf(p));

  // A grid resized after the layout was made: every grid is placed anew.
  sizes[5] = {60, 60};
  GridScene resizedFresh(sizes);
  ASSERT_TRUE(BuildLightmaps(resizedFresh.scene, resizedFresh.map).ok());
  // The zero sizes are placeholders. The layout is made first from altered sizes, and the lumels
  // are allocated only afterwards.
  GridScene resized(std::vector<std::pair<int, int>>(fresh.faces.size(), {0, 0}));
  for (std::size_t p = 0; p < sizes.size(); ++p) {
    Patch& patch = resized.scene.patches[p];
    // Only grid 5 differs, 40 x 40 in the layout against 60 x 60 at build time. A single mismatch
    // must be enough to discard all stored places.
    patch.gridWidth = p == 5 ? 40 : sizes[p].first;
    patch.gridHeight = p == 5 ? 40 : sizes[p].second;
  }
  resized.scene.layout = PlaceGrids(resized.scene.patches);
  for (std::size_t p = 0; p < sizes.size(); ++p) {
    Patch& patch = resized.scene.patches[p];
    patch.gridWidth = sizes[p].first;
    patch.gridHeight = sizes[p].second;
    patch.lumels.resize(static_cast<std::size_t>(patch.gridWidth * patch.gridHeight));
  }
  ASSERT_TRUE(BuildLightmaps(resized.scene, resized.map).ok());
  EXPECT_EQ(resized.map.pageCount, resizedFresh.map.pageCount);
  for (std::size_t p = 0; p < sizes.size(); ++p) {
    ASSERT_EQ(resized.PlaceOf(p), resizedFresh.PlaceOf(p)) << "grid " << p;
  }
}

TEST(BuildLightmaps, MapWithoutLitFacesHasOneEmptyPage) {
  GridScene grids({});
  ASSERT_TRUE(BuildLightmaps(grids.scene, grids.map).ok());
  ASSERT_EQ(grids.map.pageCount, 1);
  // Unused texels are zero, which the texel checks beyond a grid's edge also rely on.
  for (std::uint32_t texel : grids.map.pages[0].texels) ASSERT_EQ(texel, 0u);
}

// A texel is red + 256 x green + 65536 x blue, each channel clamped to 0-1, multiplied by 255 and
// cut to a whole number: 0.5 gives 127.5 and so 127, 0.999 gives 254.
TEST(BuildLightmaps, TexelsAreClampedPackedAndPlacedRowByRow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  GridScene grids({{4, 4}, {3, 2}});
  LumelGrid& lumels = grids.scene.patches[1].lumels;
  lumels[0].colour = {1.2f, 0.5f, -0.1f};
  lumels[1].colour = {0.0f, 1.0f, 0.2f};
  // Lumels are stored row by row, so index 5 in a grid 3 wide is (2, 1), texel 128 + 6. NaN has to
  // end up as 0, and a huge value as 1.
  lumels[5].colour = {nan, 0.999f, 1e30f};
  ASSERT_TRUE(BuildLightmaps(grids.scene, grids.map).ok());

  const LightmapPage& page = grids.map.pages[0];
  // The 3 x 2 grid sits at (4, 0): lumel (i, j) is texel (4 + i, j).
  EXPECT_EQ(page.texels[4], 255u + 256u * 127u);
  EXPECT_EQ(page.texels[5], 256u * 255u + 65536u * 51u);
  EXPECT_EQ(page.texels[128 + 6], 256u * 254u + 65536u * 255u);
  EXPECT_EQ(page.texels[128 + 7], 0u);  // beyond the grid
  // The clamped colours are kept.
  EXPECT_EQ(lumels[0].colour.red, 1.0f);
  EXPECT_EQ(lumels[0].colour.green, 0.5f);
  EXPECT_EQ(lumels[0].colour.blue, 0.0f);
  EXPECT_EQ(lumels[5].colour.red, 0.0f);
  EXPECT_EQ(lumels[5].colour.blue, 1.0f);
}

TEST(BuildLightmaps, FacesGetTheirPageAndShiftedCoordinates) {
  MapData map;
  PolygonSet& set = AddArea(map);
  for (int i = 0; i < 32; ++i) AddSquare(set);  // 4 x 4 grids
  MapFace& triangle = mapbuild::AddTriangle(set, {0, 0, 0}, {20, 0, 0}, {0, 20, 0}, kWarmTexture);
  // A marker value that would show if the build wrote to the unused corner.
  triangle.lightmapCoords[3][0] = 0.75f;
  BakeScene scene;
  (void)CreatePatches(map, scene);
  ASSERT_TRUE(BuildLightmaps(scene, map).ok());

  // The 33rd grid lands at (4, 4) of page 0.
  EXPECT_EQ(triangle.lightmapPage, 0);
  EXPECT_EQ(triangle.lightmapCoords[0][0], 5.0f / 128);
  EXPECT_EQ(triangle.lightmapCoords[0][1], 5.0f / 128);
  // Corner 1 lies 20 units from corner 0, which is 2 texels, hence 5 + 2.
  EXPECT_EQ(triangle.lightmapCoords[1][0], 7.0f / 128);
  EXPECT_EQ(triangle.lightmapCoords[2][1], 7.0f / 128);
  EXPECT_EQ(triangle.lightmapCoords[3][0], 0.75f);  // a three-corner face has no corner 3
  // Starting colour (0.3, 0.24, 0.18): 76 + 256 x 61 + 65536 x 45.
  EXPECT_EQ(map.pages[0].texels[4 * 128 + 4], 76u + 256u * 61u + 65536u * 45u);
}

TEST(BuildLightmaps, MoreThanFourHundredPagesFailWithoutTouchingTheFaces) {
  // Each grid 127 wide opens a page of its own, starting with page 1.
  GridScene fits(Grids(399, 127, 4));
  // 399 grids take pages 1 to 399, and the empty page 0 brings the count to 400, the most allowed.
  ASSERT_TRUE(BuildLightmaps(fits.scene, fits.map).ok());
  EXPECT_EQ(fits.map.pageCount, 400);

  GridScene tooMany(Grids(400, 127, 4));
  // A marker page number: if it survives, the failure came before any face was written.
  for (MapFace& face : tooMany.faces) face.lightmapPage = 9;
  Status status = BuildLightmaps(tooMany.scene, tooMany.map);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("400"), std::string::npos);
  for (const MapFace& face : tooMany.faces) ASSERT_EQ(face.lightmapPage, 9);
  EXPECT_EQ(tooMany.map.pageCount, 0);
}

TEST(BuildLightmaps, GridsBeyondThePagesCapacityAreNeitherFilledNorPlaced) {
  MapData map;
  PolygonSet& set = AddArea(map);
  // Sides of 128 rule out sharing, so each grid needs a page of its own.
  for (int i = 0; i < kMaxLightmapPages + 1; ++i) {  // 128 x 128 lumels each
    mapbuild::AddQuad(set, {0, 0, 0}, {1260, 0, 0}, {1260, 1260, 0}, {0, 1260, 0}, kWarmTexture);
  }
  BakeScene scene;
  PatchReport report = CreatePatches(map, scene);
  // The report still counts the lumels that the grids would have had, though none are allocated.
  EXPECT_EQ(report.lumelCount, (kMaxLightmapPages + 1) * std::int64_t{128 * 128});
  EXPECT_GT(report.lumelCount, kMaxLumels);
  for (const Patch& patch : scene.patches) ASSERT_TRUE(patch.lumels.empty());
  scene.lights = {PointBakeLight({10, 10, 50})};
  // Must cope with patches whose size is set but whose lumels are empty.
  TransferLight(0, scene);  // no lumels to light
  EXPECT_FALSE(BuildLightmaps(scene, map).ok());
  EXPECT_EQ(map.pageCount, 0);
}

}  // namespace
