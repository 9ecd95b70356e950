#include "baker/lighting/lumel_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "tests/baker/lighting/bake_fixture.h"

using namespace baker;

namespace {

// Grids that share a block: copies get lumels of their own, a grid keeps the block
// alive after the others (and the scene) are gone, and resize and at() behave like a
// vector's.
TEST(LumelGrid, SharedBlockCopiesAndLifetime) {
  MapData map;
  PolygonSet& set = AddArea(map);
  AddSquare(set);
  AddFlatSquare(set, 50, 50, 0, 10);
  LumelGrid kept;
  LumelGrid copy;
  {
    BakeScene scene;
    (void)CreatePatches(map, scene);
    ASSERT_EQ(scene.patches.size(), 2u);
    ASSERT_EQ(scene.patches[0].lumels.size(), 16u);
    // The second grid follows the first in the same block.
    EXPECT_EQ(scene.patches[1].lumels.begin(), scene.patches[0].lumels.end());

    copy = scene.patches[1].lumels;
    copy[0].colour.red = 9.0f;
    EXPECT_NE(scene.patches[1].lumels[0].colour.red, 9.0f);
    EXPECT_EQ(copy[5].position.x, scene.patches[1].lumels[5].position.x);

    BakeScene copied = scene;
    copied.patches[0].lumels[3].lit = 7;
    EXPECT_EQ(scene.patches[0].lumels[3].lit, 0);

    kept = std::move(scene.patches[0].lumels);
    EXPECT_TRUE(scene.patches[0].lumels.empty());
  }
  // The scene is gone; its block lives on in kept.
  ASSERT_EQ(kept.size(), 16u);
  EXPECT_EQ(kept.at(5).position.x, 0.0f);
  EXPECT_EQ(kept.at(15).position.y, 20.0f);
  EXPECT_THROW((void)kept.at(16), std::out_of_range);

  kept.resize(20);
  EXPECT_EQ(kept[15].position.y, 20.0f);
  EXPECT_EQ(kept[19].lit, 0);
  EXPECT_EQ(kept[19].colour.red, 0.0f);
  kept.resize(2);
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].position.x, 0.0f);
  kept.resize(0);
  EXPECT_TRUE(kept.empty());
  EXPECT_EQ(copy[0].colour.red, 9.0f);
}

}  // namespace
