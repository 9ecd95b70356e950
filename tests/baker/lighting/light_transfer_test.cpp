#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "baker/lighting/shadow_culling.h"
#include "tests/baker/lighting/bake_fixture.h"

namespace {

constexpr float kStartRed = static_cast<float>(0.6 * 0.5f);
constexpr float kStartGreen = static_cast<float>(0.6 * 0.4f);
constexpr float kStartBlue = static_cast<float>(0.6 * 0.3f);

void ExpectColour(const Lumel& lumel, double red, double green, double blue) {
  EXPECT_NEAR(lumel.colour.red, red, 1e-6);
  EXPECT_NEAR(lumel.colour.green, green, 1e-6);
  EXPECT_NEAR(lumel.colour.blue, blue, 1e-6);
}

void ExpectStartingColour(const Lumel& lumel) {
  EXPECT_EQ(lumel.colour.red, kStartRed);
  EXPECT_EQ(lumel.colour.green, kStartGreen);
  EXPECT_EQ(lumel.colour.blue, kStartBlue);
}

TEST(TransferLight, PointAndDirectedTermsOnTheSquare) {
  struct Case {
    const char* name;
    BakeLight light;
    double added;  // per channel, at lumel (2, 2)
  };
  BakeLight both = DirectedBakeLight({10, 10, 50}, {0, 0, -1});
  both.kindBits = kDirectedTerm | kPointTerm;
  both.pointIntensity = 1.0f;
  BakeLight bothFacingAway = both;
  bothFacingAway.direction = {0, 0, 1};
  BakeLight neither = both;
  neither.kindBits = 4;
  const Case cases[] = {
      {"point light above", PointBakeLight({10, 10, 50}), 0.0532},
      {"point light below", PointBakeLight({10, 10, -50}), 0.0},
      {"directed light towards the face", DirectedBakeLight({10, 10, 50}, {0, 0, -1}), 0.532},
      {"directed light away from the face", DirectedBakeLight({10, 10, 50}, {0, 0, 1}), 0.0},
      {"both terms: the point term replaces the directed one", both, 0.0532},
      {"both terms: the directed tests still apply", bothFacingAway, 0.0},
      {"neither term", neither, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapData map;
    AddSquare(AddArea(map));
    BakeScene scene = BakeOneLight(map, c.light);
    ExpectColour(LumelAt(scene.patches[0], 2, 2), kStartRed + c.added, kStartGreen + c.added,
                 kStartBlue + c.added);
  }
}

TEST(TransferLight, PointLightValueFollowsTheSinglePrecisionSteps) {
  MapData map;
  AddSquare(AddArea(map));
  BakeScene scene = BakeOneLight(map, PointBakeLight({10, 10, 50}));
  // k = 1 / sqrt(2500) in single precision, I = k k 100 with the 100 in double.
  float k = 1.0f / std::sqrt(2500.0f);
  double intensity = 1.0f * k * k * 100.0;
  const Colour& colour = LumelAt(scene.patches[0], 2, 2).colour;
  EXPECT_EQ(colour.red, static_cast<float>(kStartRed + intensity * 1.0f * 1.33));
  EXPECT_EQ(colour.green, static_cast<float>(kStartGreen + intensity * 1.0f * 1.33));
  EXPECT_NEAR(colour.blue, 0.2332, 1e-6);
}

TEST(TransferLight, DarkLightChangesNothingEvenAtZeroDistance) {
  MapData map;
  AddSquare(AddArea(map));
  BakeLight light = PointBakeLight({10, 10, 0}, 1e6f);  // on lumel (2, 2)
  light.colour = {0.01f, 0.01f, 0.02f};
  BakeScene scene = BakeOneLight(map, light);
  for (const Lumel& lumel : scene.patches[0].lumels) ExpectStartingColour(lumel);
}

TEST(TransferLight, FaintContributionsAreDropped) {
  MapData map;
  AddSquare(AddArea(map));
  // With k = 0.02 the three channels add up to 3 x 1.33 x 0.04 x the intensity,
  // below the cut of 0.02 for an intensity of 0.12, above it for 0.13.
  struct Case {
    float intensity;
    bool lit;
  };
  for (Case c : {Case{0.12f, false}, Case{0.13f, true}}) {
    BakeScene scene = BakeOneLight(map, PointBakeLight({10, 10, 50}, c.intensity));
    const Lumel& lumel = LumelAt(scene.patches[0], 2, 2);
    EXPECT_EQ(lumel.lit, c.lit ? 1 : 0) << c.intensity;
    EXPECT_EQ(lumel.colour.red > kStartRed, c.lit) << c.intensity;
  }
}

// A 40 x 40 face: lumel (i, j) at (10 (i - 1), 10 (j - 1), 0), centre on lumel (3, 3).
// The light lies in the face's plane, where the point term still reaches (t = 0); it
// is bright enough to pass the contribution cut at 600 units.
TEST(TransferLight, RangeOfSixHundredUnitsPerLumelAndPerPatch) {
  struct Case {
    const char* name;
    float lightX;  // the light is at (lightX, 20, 0)
    bool lit[6];   // lumels (0..5, 3)
  };
  const Case cases[] = {
      {"lumel (3, 3) exactly 600 units away", -580, {true, true, true, true, false, false}},
      {"lumel (3, 3) 600.01 units away, corner 0 in range",
       -580.01f,
       {true, true, true, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapData map;
    mapbuild::AddQuad(AddArea(map), {0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}, kWarmTexture);
    BakeScene scene = BakeOneLight(map, PointBakeLight({c.lightX, 20, 0}, 1000));
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(LumelAt(scene.patches[0], i, 3).colour.red > kStartRed, c.lit[i]) << "column " << i;
    }
  }

  // Every corner and the centre beyond reach: even lumel (0, 0), 595 units away,
  // stays dark.
  MapData map;
  AddSquare(AddArea(map));
  BakeScene scene = BakeOneLight(map, PointBakeLight({-605, -10, 0}, 1000));
  for (const Lumel& lumel : scene.patches[0].lumels) ExpectStartingColour(lumel);
}

// The square lit from (10, 10, 50) with a 100 x 100 occluder at height z over it.
TEST(TransferLight, OccluderBlocksOnlyStrictlyBetweenLightAndLumel) {
  struct Case {
    const char* name;
    float occluderZ;
    std::uint16_t receiverFlags;
    bool lit;
  };
  const Case cases[] = {
      {"occluder between", 1, 0, false},
      {"occluder in the receiver's plane (t = 1)", 0, 0, true},
      {"occluder behind the receiver", -1, 0, true},
      {"occluder between, receiver takes no shadows", 1, kNoShadowsFlag, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapData map;
    PolygonSet& set = AddArea(map);
    AddSquare(set, c.receiverFlags);
    AddFlatSquare(set, 10, 10, c.occluderZ, 50);
    BakeScene scene = BakeOneLight(map, PointBakeLight({10, 10, 50}));
    const Lumel& lumel = LumelAt(scene.patches[0], 2, 2);
    EXPECT_EQ(lumel.lit, c.lit ? 1 : 0);
    EXPECT_EQ(lumel.colour.red > kStartRed, c.lit);
  }
}

TEST(TransferLight, UnlitSetsNeitherReceiveNorCastShadows) {
  MapData map;
  PolygonSet& own = AddArea(map);
  MapArea& area = *map.areas.back();
  area.groups.emplace_back();
  map.objects.resize(1);
  AddSquare(own);
  AddFlatSquare(area.groups[0].baseSet, 10, 10, 1, 50);  // would shadow the square
  AddFlatSquare(map.objects[0].setC, 10, 10, 2, 50);     // would shadow the square
  MapFace& unlit = AddSquare(map.objects[0].setC);
  unlit.lightmapPage = 77;
  unlit.lightmapCoords[0][0] = 0.5f;

  BakeScene scene = BakeOneLight(map, PointBakeLight({10, 10, 50}));
  ASSERT_EQ(scene.patches.size(), 1u);
  EXPECT_GT(LumelAt(scene.patches[0], 2, 2).colour.red, kStartRed);
  ASSERT_TRUE(BuildLightmaps(scene, map).ok());
  EXPECT_EQ(unlit.lightmapPage, 77);
  EXPECT_EQ(unlit.lightmapCoords[0][0], 0.5f);
}

TEST(PrepareShadowPlanes, PlanesFaceTheLightAndTheCentre) {
  MapData map;
  AddFlatSquare(AddArea(map), 0, 0, 10, 5);
  BakeScene scene;
  (void)CreatePatches(map, scene);
  Patch& patch = scene.patches[0];
  for (float lightZ : {50.0f, -50.0f}) {
    PrepareShadowPlanes(patch, {0, 0, lightZ});
    SCOPED_TRACE(lightZ);
    EXPECT_LE(patch.lightDistance, 0.0f);
    EXPECT_FLOAT_EQ(std::abs(patch.lightDistance), std::abs(lightZ - 10));
    Vec3 toCentre = Sub(patch.centre, {0, 0, lightZ});
    for (int k = 0; k < 4; ++k) {
      EXPECT_GT(Dot(toCentre, patch.edgeNormals[k]), 0.0f);
      EXPECT_NEAR(Length(patch.edgeNormals[k]), 1.0f, 1e-6);
    }
    // Straight through the centre: blocked before the far point, not before the plane.
    float sign = lightZ > 0 ? -1.0f : 1.0f;
    EXPECT_TRUE(SegmentBlocked({0, 0, sign * 80}, patch));
    EXPECT_FALSE(SegmentBlocked({0, 0, sign * 20}, patch));
    EXPECT_FALSE(SegmentBlocked({20, 0, sign * 80}, patch));  // passes outside an edge
  }
}

// --- Occluder culling ------------------------------------------------------------

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Rooms, crates, free-floating faces at random angles, slivers and lights placed
// both at random and exactly in the planes and on the corners of faces.
void AddRandomScene(MapData& map, std::mt19937& random) {
  std::uniform_real_distribution<float> coordinate(-250.0f, 250.0f);
  std::uniform_real_distribution<float> size(2.0f, 40.0f);
  PolygonSet& set = AddArea(map);
  mapbuild::AddRoom(set, {-150, -100, 0}, {150, 100, 100}, 50, kWarmTexture);
  mapbuild::AddBox(set, {-100, -80, 0}, {-60, -40, 60}, 20, kWarmTexture);
  mapbuild::AddBox(set, {60, 30, 0}, {100, 70, 80}, 40, kWarmTexture);
  mapbuild::AddTiledQuad(set, {-300, -300, -50}, {600, 0, 0}, {0, 600, 0}, 150, kWarmTexture);
  for (int i = 0; i < 40; ++i) {
    mapbuild::Point a{coordinate(random), coordinate(random), coordinate(random) * 0.2f + 50};
    mapbuild::Point u{size(random), size(random) - 20, size(random) - 20};
    mapbuild::Point v{size(random) - 20, size(random), size(random) - 20};
    if (i % 7 == 0) v = {u.x * 1.001f + 0.01f, u.y, u.z};  // a sliver
    mapbuild::Point b{a.x + u.x, a.y + u.y, a.z + u.z};
    mapbuild::Point c{a.x + u.x + v.x, a.y + u.y + v.y, a.z + u.z + v.z};
    mapbuild::Point d{a.x + v.x, a.y + v.y, a.z + v.z};
    if (i % 3 == 0) {
      mapbuild::AddTriangle(set, a, b, d, kWarmTexture);
    } else {
      mapbuild::AddQuad(set, a, b, c, d, kWarmTexture);
    }
  }

  std::uniform_int_distribution<int> kind(1, 3);
  auto addLight = [&](float x, float y, float z) {
    MapLight light{};
    light.kindBits = static_cast<std::uint32_t>(kind(random));
    light.position[0] = x / 10.0f;
    light.position[1] = y / 10.0f;
    light.position[2] = -z / 10.0f;
    light.direction[0] = coordinate(random);
    light.direction[1] = coordinate(random);
    light.direction[2] = -std::abs(coordinate(random));
    light.colour[0] = light.colour[1] = light.colour[2] = 1.0f;
    light.directedIntensity = 3.0f;
    light.pointIntensity = 30.0f;
    map.lights.push_back(light);
  };
  for (int i = 0; i < 4; ++i) addLight(coordinate(random), coordinate(random), 70);
  addLight(0, 0, 0);        // in the floor's plane
  addLight(-150, 10, 60);   // in a wall's plane
  addLight(-100, -80, 60);  // on a crate's corner
  addLight(200, 20, -50);   // in the plane of the floor below, outside the room
}

TEST(OccluderCulling, GivesExactlyTheResultOfTestingEveryPatch) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    MapData map;
    std::mt19937 random(seed);
    AddRandomScene(map, random);
    BakeScene culled;
    (void)CreatePatches(map, culled);
    BakeScene plain = culled;
    BakeScene unshadowed = culled;
    for (Patch& patch : unshadowed.patches) patch.faceFlags |= kNoShadowsFlag;

    std::size_t kept = 0;
    for (std::size_t light = 0; light < culled.lights.size(); ++light) {
      auto index = static_cast<std::int32_t>(light);
      TransferLight(index, culled, ShadowCulling::kOn);
      TransferLight(index, plain, ShadowCulling::kOff);
      TransferLight(index, unshadowed, ShadowCulling::kOn);
      OccluderCulling lists(culled.patches, culled.lights[light].position, ShadowCulling::kOn);
      for (std::size_t r = 0; r < culled.patches.size(); ++r) kept += lists.ForReceiver(r).size();
    }
    std::size_t all = culled.lights.size() * culled.patches.size() * (culled.patches.size() - 1);

    std::size_t shadowed = 0;
    for (std::size_t p = 0; p < plain.patches.size(); ++p) {
      const LumelGrid& a = culled.patches[p].lumels;
      const LumelGrid& b = plain.patches[p].lumels;
      for (std::size_t l = 0; l < a.size(); ++l) {
        ASSERT_EQ(Bits(a[l].colour.red), Bits(b[l].colour.red)) << "patch " << p << " lumel " << l;
        ASSERT_EQ(Bits(a[l].colour.green), Bits(b[l].colour.green));
        ASSERT_EQ(Bits(a[l].colour.blue), Bits(b[l].colour.blue));
        ASSERT_EQ(a[l].lit, b[l].lit);
        if (b[l].colour.red != unshadowed.patches[p].lumels[l].colour.red) ++shadowed;
      }
    }
    // The scene casts shadows, and culling leaves most occluders out.
    EXPECT_GT(shadowed, 100u);
    EXPECT_LT(kept, all / 4);
  }
}

}  // namespace
