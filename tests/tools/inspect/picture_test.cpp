// PNG writing and the rasteriser's depth test.
#include <gtest/gtest.h>

#include "tests/common/scratch_dir.h"
#include "tests/tools/inspect/inspect_fixture.h"
#include "tools/inspect/raster.h"

using namespace common;

namespace {

using inspect::Image;
using inspect::Rgb;
using inspect_test::ReadPng;

// The 7 x 3 size is not square and the three marked pixels differ in every channel, so swapped
// sides, rows or channels would show in the final comparison. Two marks sit in opposite corners,
// (0, 0) and (6, 2), to catch a lost first or last pixel.
TEST(PngFile, WritesEveryPixelAsLibpngReadsIt) {
  ScratchDir dir;
  Image image(7, 3, {1, 2, 3});
  image.Set(0, 0, {255, 0, 0});
  image.Set(6, 2, {0, 0, 255});
  image.Set(3, 1, {10, 200, 30});
  const std::string path = dir.pathText() + "/small.png";
  ASSERT_TRUE(inspect::WritePng(image, path).ok());
  const Image back = ReadPng(path);
  ASSERT_EQ(back.width, 7);
  ASSERT_EQ(back.height, 3);
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST(PngFile, FailureLeavesNoFileBehind) {
  ScratchDir dir;
  const Image image(2, 2, {});
  // The parent folders do not exist, so the write has to fail, and the message must name the path
  // in its host form.
  const Status missingFolder = inspect::WritePng(image, dir.pathText() + "/no/such/a.png");
  EXPECT_FALSE(missingFolder.ok());
  EXPECT_NE(missingFolder.message().find(HostPath("no/such/a.png")), std::string::npos);
  // A default Image is 0 x 0, which WritePng must refuse as well.
  EXPECT_FALSE(inspect::WritePng(Image(), dir.pathText() + "/empty.png").ok());
  // An empty folder proves that neither a target nor a temporary file is left by the two failed
  // writes.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Raster, NearerTriangleWinsInEitherOrderAndStaysInItsPanel) {
  // The panel covers pixels 2 to 11 in both directions, inside a 16 x 16 canvas that leaves a
  // border on each side.
  inspect::Panel panel;
  panel.left = 2;
  panel.top = 2;
  panel.width = 10;
  panel.height = 10;
  const Rgb red{255, 0, 0};
  const Rgb blue{0, 0, 255};
  // Both cover far more than the panel; the red one is nearer.
  auto draw = [&](bool redFirst) {
    inspect::Canvas canvas(16, 16, {});
    auto near = [&] {
      // The third coordinate is the depth, where the larger value is nearer: 2 here against 1 for
      // blue. The two triangles also list their corners in opposite directions.
      inspect::FillTriangle(canvas, panel, {-50, -50, 2}, {100, -50, 2}, {-50, 100, 2},
                            [&](float, float, float) { return red; });
    };
    auto far = [&] {
      inspect::FillTriangle(canvas, panel, {-50, -50, 1}, {-50, 100, 1}, {100, -50, 1},
                            [&](float, float, float) { return blue; });
    };
    if (redFirst) {
      near();
      far();
    } else {
      far();
      near();
    }
    return canvas.image;
  };
  for (bool redFirst : {true, false}) {
    const Image image = draw(redFirst);
    // (2, 2) and (11, 11) are the panel's first and last pixels; (1, 1) and (12, 5) lie just
    // outside it and must keep the black fill.
    EXPECT_EQ(image.At(2, 2), red);
    EXPECT_EQ(image.At(11, 11), red);
    EXPECT_EQ(image.At(1, 1), Rgb{});
    EXPECT_EQ(image.At(12, 5), Rgb{});
  }
}

TEST(Raster, WeightsReachTheCornersAndBadTrianglesDrawNothing) {
  inspect::Panel panel;
  panel.width = 64;
  panel.height = 64;
  inspect::Canvas canvas(64, 64, {});
  // Red follows the first corner's weight.
  inspect::FillTriangle(canvas, panel, {0, 0, 0}, {64, 0, 0}, {0, 64, 0},
                        [](float a, float, float) {
                          // Blue is fixed at 1 so that a drawn pixel differs from the black fill
                          // even where the weight, and with it red, falls to 0.
                          return Rgb{static_cast<std::uint8_t>(a * 255.0f), 0, 1};
                        });
  EXPECT_GT(canvas.image.At(0, 0).red, 240);
  // Near x = 62 the first corner's weight is about 1 - 62/64 = 0.03, so red is about 7. Pixel (63,
  // 63) is beyond the slanted edge x + y = 64 and stays unpainted.
  EXPECT_LT(canvas.image.At(62, 0).red, 12);
  EXPECT_EQ(canvas.image.At(63, 63), Rgb{});

  inspect::Canvas untouched(8, 8, {});
  const float nan = std::nanf("");
  // In turn: three corners on one line, a NaN x, an infinite x and a NaN depth.
  for (auto corners :
       {std::array<inspect::ScreenPoint, 3>{{{0, 0, 0}, {8, 0, 0}, {16, 0, 0}}},
        std::array<inspect::ScreenPoint, 3>{{{nan, 0, 0}, {8, 0, 0}, {0, 8, 0}}},
        std::array<inspect::ScreenPoint, 3>{{{0, 0, 0}, {INFINITY, 0, 0}, {0, 8, 0}}},
        std::array<inspect::ScreenPoint, 3>{{{0, 0, 0}, {8, 0, 0}, {0, 8, nan}}}}) {
    inspect::Panel whole;
    whole.width = 8;
    whole.height = 8;
    inspect::FillTriangle(untouched, whole, corners[0], corners[1], corners[2],
                          [](float, float, float) {
                            return Rgb{9, 9, 9};
                          });
  }
  EXPECT_EQ(untouched.image.pixels, Image(8, 8, {}).pixels);
}

}  // namespace
