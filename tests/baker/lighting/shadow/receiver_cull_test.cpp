#include "baker/lighting/shadow/receiver_cull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "tests/baker/lighting/bake_fixture.h"

using namespace baker;

namespace {

// The square of AddSquare: lumels over [-10, 20]^2 at z = 0, normal (0, 0, -1).
TEST(ReceiverCull, SkipsOnlyLightsThatLeaveTheLumelsAlone) {
  MapData map;
  AddSquare(AddArea(map));
  BakeScene scene;
  (void)CreatePatches(map, scene);
  const PatchTree::LumelBounds& bounds = scene.tree.lumelBounds[0];
  ASSERT_TRUE(bounds.planeNormals);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    BakeLight light;
    bool skipped;
  };
  const Case cases[] = {
      {"point light above", PointBakeLight({5, 5, 50}), false},
      {"point light below", PointBakeLight({5, 5, -50}), true},
      {"point light just below", PointBakeLight({5, 5, -1e-3f}), true},
      {"point light in the plane", PointBakeLight({5, 5, 0}), false},
      {"beyond the range", PointBakeLight({5, 5, 700}), true},
      {"directed light shining up", DirectedBakeLight({5, 5, 50}, {0, 0, 1}), true},
      {"directed light shining down", DirectedBakeLight({5, 5, 50}, {0, 0, -1}), false},
      {"directed light shining level", DirectedBakeLight({5, 5, 50}, {1, 0, 0}), false},
      // Its s t is not a number, which no test skips: every lumel gets it.
      {"directed light below without a direction", DirectedBakeLight({5, 5, -50}, {kNaN, 0, 0}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LightSkipsEveryLumel(scene.patches[0], bounds, c.light), c.skipped);
  }
}

// Tilted patches of many sizes with lights all around, many of them close to the
// patch's plane: wherever a light is said to skip the patch, the plain transfer of that
// light leaves every lumel's colour and lit flag as they were.
TEST(ReceiverCull, SkippedPatchesKeepEveryLumel) {
  std::uint32_t state = 5;
  auto unit = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  };
  int skipped = 0;
  int grazing = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    MapData map;
    PolygonSet& set = AddArea(map);
    const float size = 5 + 300 * unit();
    const float tilt = i % 3 == 0 ? 0.0f : 2 * unit() - 1;
    const mapbuild::Point o{100 * unit(), 100 * unit(), 100 * unit()};
    const mapbuild::Point a{size, 0, size * tilt};
    const mapbuild::Point b{0.3f * size * tilt, size, -0.7f * size * tilt};
    mapbuild::AddQuad(set, o, {o.x + a.x, o.y + a.y, o.z + a.z},
                      {o.x + a.x + b.x, o.y + a.y + b.y, o.z + a.z + b.z},
                      {o.x + b.x, o.y + b.y, o.z + b.z}, kWarmTexture);
    BakeScene scene;
    (void)CreatePatches(map, scene);
    Patch& patch = scene.patches[0];
    // Somewhere over the patch, off its plane by anything from a hair to far.
    const float offsets[] = {0.0f, 1e-4f, -1e-4f, 0.01f, -0.01f, 1.0f, -1.0f, 200.0f, -200.0f};
    const float off = offsets[(i / 6) % 9];
    const Vec3 n = patch.planeNormal;
    const float s = 1.6f * unit() - 0.3f;
    const float t = 1.6f * unit() - 0.3f;
    const Vec3 at{o.x + s * a.x + t * b.x + off * n.x, o.y + s * a.y + t * b.y + off * n.y,
                  o.z + s * a.z + t * b.z + off * n.z};
    BakeLight light = i % 2 == 0 ? PointBakeLight(at, 30)
                                 : DirectedBakeLight(at, {unit() - 0.5f, unit() - 0.5f, -1}, 6);
    if (i % 2 == 1) light.direction = DivideByLength(light.direction);
    if (!LightSkipsEveryLumel(patch, scene.tree.lumelBounds[0], light)) {
      continue;
    }
    ++skipped;
    if (std::abs(off) < 0.1f) ++grazing;
    for (Lumel& lumel : patch.lumels) lumel.lit = 7;
    const LumelGrid before = patch.lumels;
    scene.lights = {light};
    TransferLight(0, scene, ShadowCulling::kOff);
    for (std::size_t l = 0; l < patch.lumels.size(); ++l) {
      ASSERT_EQ(patch.lumels[l].lit, 7);
      ASSERT_EQ(std::memcmp(&patch.lumels[l].colour, &before[l].colour, sizeof(Colour)), 0);
    }
  }
  // The cases do reach the skip, close to the plane too.
  EXPECT_GT(skipped, 30);
  EXPECT_GT(grazing, 10);
}

}  // namespace
