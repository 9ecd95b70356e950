#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "tests/baker/lighting/bake_fixture.h"

using namespace baker;

namespace {

// The lumel boxes that CreatePatches finds while filling the grids are those of the
// filled grids, and a grid with positions that are not finite (a corner 0 that is
// not) is marked.
TEST(PatchTree, LumelBoundsMatchTheFilledGrids) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  MapData map;
  PolygonSet& set = AddArea(map);
  AddSquare(set);
  AddFlatSquare(set, 40, -30, 12, 7.5f);
  mapbuild::AddQuad(set, {kNaN, 0, 5}, {20, 0, 5}, {20, 20, 5}, {0, 20, 5}, kWarmTexture);
  mapbuild::AddQuad(set, {0, kInf, 5}, {20, 0, 5}, {20, 20, 5}, {0, 20, 5}, kWarmTexture);
  BakeScene scene;
  (void)CreatePatches(map, scene);
  ASSERT_EQ(scene.tree.lumelBounds.size(), scene.patches.size());
  const bool finite[] = {true, true, false, false};
  for (std::size_t p = 0; p < scene.patches.size(); ++p) {
    SCOPED_TRACE(p);
    const PatchTree::LumelBounds& kept = scene.tree.lumelBounds[p];
    const PatchTree::LumelBounds measured = LumelBoundsOf(scene.patches[p]);
    EXPECT_EQ(kept.finite, finite[p]);
    EXPECT_EQ(measured.finite, finite[p]);
    if (!finite[p]) continue;
    EXPECT_EQ(std::memcmp(&kept.lo, &measured.lo, sizeof kept.lo), 0);
    EXPECT_EQ(std::memcmp(&kept.hi, &measured.hi, sizeof kept.hi), 0);
  }
  EXPECT_EQ(scene.tree.lumelBounds[0].lo.x, -10.0f);
  EXPECT_EQ(scene.tree.lumelBounds[0].hi.y, 20.0f);
}

}  // namespace
