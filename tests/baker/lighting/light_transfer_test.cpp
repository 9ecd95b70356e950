#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "baker/lighting/shadow/shadow_search.h"
#include "tests/baker/lighting/bake_fixture.h"

using namespace common;
using namespace baker;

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
  // Straight down onto the lumel with a direction across it: s = 0, t = 1.
  BakeLight bothAcross = both;
  bothAcross.direction = {1, 0, 0};
  // In the face's plane, 60 units from the lumel, shining along the face: s = 1, t = 0.
  BakeLight directedInPlane = DirectedBakeLight({-50, 10, 0}, {1, 0, 0});
  BakeLight bothInPlane = directedInPlane;
  bothInPlane.kindBits = kDirectedTerm | kPointTerm;
  bothInPlane.pointIntensity = 1.0f;
  const double inPlanePoint = 100.0 / 3600.0 * 1.33;  // k = 1/60
  const Case cases[] = {
      {"point light above", PointBakeLight({10, 10, 50}), 0.0532},
      {"point light below", PointBakeLight({10, 10, -50}), 0.0},
      {"directed light towards the face", DirectedBakeLight({10, 10, 50}, {0, 0, -1}), 0.532},
      {"directed light away from the face", DirectedBakeLight({10, 10, 50}, {0, 0, 1}), 0.0},
      {"both terms: the point term replaces the directed one", both, 0.0532},
      {"both terms: the directed tests still apply", bothFacingAway, 0.0},
      {"neither term", neither, 0.0},
      {"directed light behind the face (s > 0, t < 0)", DirectedBakeLight({10, 10, -50}, {0, 0, 1}),
       0.0},
      {"directed light in the face's plane (s > 0, t = 0)", directedInPlane, 0.0},
      {"point light in the face's plane (t = 0)", PointBakeLight({-50, 10, 0}), inPlanePoint},
      // The point term alone would light these two; the directed test s t <= 0 still
      // drops the lumel before the point intensity replaces the directed one.
      {"both terms, direction across the lumel (s = 0)", bothAcross, 0.0},
      {"both terms in the face's plane (t = 0)", bothInPlane, 0.0},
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

// The triangle (-50,-50), (150,-50), (-50,150) at height 1 over the square, drawn as
// a four-corner face with an extra corner on its first edge. Its plane comes from the
// first three corners: collinear ones give the zero normal, D = 0 and t = 0 / 0.
TEST(TransferLight, OccluderWithCollinearFirstCornersCastsNoShadow) {
  const mapbuild::Point a{-50, -50, 1}, onEdge{50, -50, 1}, b{150, -50, 1}, d{-50, 150, 1};
  struct Case {
    const char* name;
    mapbuild::Point corners[4];
    bool lit;
  };
  const Case cases[] = {
      {"first three corners collinear", {a, onEdge, b, d}, true},
      {"the same face from its second corner", {onEdge, b, d, a}, false},
  };
  for (const Case& c : cases) {
    for (ShadowCulling culling : {ShadowCulling::kOn, ShadowCulling::kOff}) {
      SCOPED_TRACE(std::string(c.name) + (culling == ShadowCulling::kOn ? ", culled" : ""));
      MapData map;
      PolygonSet& set = AddArea(map);
      AddSquare(set);
      mapbuild::AddQuad(set, c.corners[0], c.corners[1], c.corners[2], c.corners[3], kWarmTexture);
      BakeScene scene = BakeOneLight(map, PointBakeLight({10, 10, 50}), culling);
      const Patch& occluder = scene.patches[1];
      EXPECT_EQ(Length(occluder.planeNormal) == 0.0f, c.lit);
      for (const Lumel& lumel : scene.patches[0].lumels) {
        EXPECT_EQ(lumel.lit, c.lit ? 1 : 0);
        EXPECT_EQ(lumel.colour.red > kStartRed, c.lit);
      }
    }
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
  const Patch& patch = scene.patches[0];
  for (float lightZ : {50.0f, -50.0f}) {
    const ShadowPlanes planes = ShadowPlanesOf(patch, {0, 0, lightZ});
    SCOPED_TRACE(lightZ);
    EXPECT_EQ(planes.cornerCount, 4);
    EXPECT_LE(planes.lightDistance, 0.0f);
    EXPECT_FLOAT_EQ(std::abs(planes.lightDistance), std::abs(lightZ - 10));
    Vec3 toCentre = Sub(patch.centre, {0, 0, lightZ});
    for (int k = 0; k < 4; ++k) {
      EXPECT_GT(Dot(toCentre, planes.edgeNormals[k]), 0.0f);
      EXPECT_NEAR(Length(planes.edgeNormals[k]), 1.0f, 1e-6);
    }
    // Straight through the centre: blocked before the far point, not before the plane.
    float sign = lightZ > 0 ? -1.0f : 1.0f;
    EXPECT_TRUE(SegmentBlocked({0, 0, sign * 80}, planes));
    EXPECT_FALSE(SegmentBlocked({0, 0, sign * 20}, planes));
    EXPECT_FALSE(SegmentBlocked({20, 0, sign * 80}, planes));  // passes outside an edge
  }
}

// --- Occluder culling ------------------------------------------------------------

std::uint32_t Bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The same colour, bit for bit, and the same lit flag.
bool SameLumel(const Lumel& a, const Lumel& b) {
  return Bits(a.colour.red) == Bits(b.colour.red) && Bits(a.colour.green) == Bits(b.colour.green) &&
         Bits(a.colour.blue) == Bits(b.colour.blue) && a.lit == b.lit;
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

TEST(ShadowHierarchy, GivesExactlyTheResultOfTestingEveryPatch) {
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
    std::size_t all = 0;
    for (std::size_t light = 0; light < culled.lights.size(); ++light) {
      auto index = static_cast<std::int32_t>(light);
      TransferLight(index, culled, ShadowCulling::kOn);
      TransferLight(index, plain, ShadowCulling::kOff);
      TransferLight(index, unshadowed, ShadowCulling::kOn);
      // Occluders the tree leaves to SegmentBlocked, over the lumels in range.
      const ShadowSearch search(culled.tree, culled.patches, culled.boxes[0]);
      for (std::size_t r = 0; r < culled.patches.size(); ++r) {
        for (const Lumel& lumel : culled.patches[r].lumels) {
          Vec3 d = Sub(lumel.position, culled.lights[light].position);
          if (Dot(d, d) > 360000.0f) continue;
          kept += search.CountCandidates(d, r);
          all += culled.patches.size() - 1;
        }
      }
    }

    std::size_t shadowed = 0;
    for (std::size_t p = 0; p < plain.patches.size(); ++p) {
      const LumelGrid& a = culled.patches[p].lumels;
      const LumelGrid& b = plain.patches[p].lumels;
      for (std::size_t l = 0; l < a.size(); ++l) {
        ASSERT_TRUE(SameLumel(a[l], b[l])) << "patch " << p << " lumel " << l;
        if (b[l].colour.red != unshadowed.patches[p].lumels[l].colour.red) ++shadowed;
      }
    }
    // The scene casts shadows, and culling leaves most occluders out.
    EXPECT_GT(shadowed, 100u);
    EXPECT_LT(kept, all / 4);
  }
}

// Several lights at a time give every lumel the colour and lit flag of the lights one
// by one, with lights that give nothing among them, over more lights than are
// transferred at once; each light is announced once, in light order, on the calling
// thread.
TEST(TransferLights, GiveWhatTheLightsOneByOneGiveAndAnnounceEachInOrder) {
  MapData map;
  std::mt19937 random(4);
  AddRandomScene(map, random);
  BakeScene batched;
  (void)CreatePatches(map, batched);
  const std::vector<BakeLight> lights = batched.lights;
  BakeLight dim = lights[0];
  dim.colour = {0.01f, 0.01f, 0.01f};
  BakeLight noTerm = lights[1];
  noTerm.kindBits = 0;
  batched.lights.clear();
  for (std::size_t round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < lights.size(); ++i) {
      batched.lights.push_back(i == 2   ? dim
                               : i == 5 ? noTerm
                                        : lights[(i + round) % lights.size()]);
    }
  }
  BakeScene single = batched;

  std::vector<std::uint32_t> announced;
  const std::thread::id caller = std::this_thread::get_id();
  TransferLights(batched, ShadowCulling::kOn, kNoExtra, [&](std::uint32_t light) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    announced.push_back(light);
  });
  for (std::size_t light = 0; light < single.lights.size(); ++light) {
    TransferLight(static_cast<std::int32_t>(light), single, ShadowCulling::kOn);
  }

  ASSERT_EQ(announced.size(), batched.lights.size());
  for (std::size_t i = 0; i < announced.size(); ++i) EXPECT_EQ(announced[i], i);
  for (std::size_t p = 0; p < single.patches.size(); ++p) {
    const LumelGrid& a = batched.patches[p].lumels;
    const LumelGrid& b = single.patches[p].lumels;
    for (std::size_t l = 0; l < a.size(); ++l) {
      ASSERT_TRUE(SameLumel(a[l], b[l])) << "patch " << p << " lumel " << l;
    }
  }
}

// A floor of 20 x 20 tiles, 200 units wide, around (10, 10) at height 0, lit from
// above: lumels every 10 units, one of them under (10, 10).
PolygonSet& AddTiledFloor(MapData& map) {
  PolygonSet& set = AddArea(map);
  mapbuild::AddTiledQuad(set, {-90, -90, 0}, {200, 0, 0}, {0, 200, 0}, 20, kWarmTexture);
  return set;
}

constexpr std::size_t kFloorTiles = 100;

struct CullingOutcome {
  int mismatches = 0;
  int shadowed = 0;  // lumels of the receivers that the occluders darkened
};

// Transfers light over map with and without occluder culling, and once more with every
// shadow test off to see what the shadows did to the first `receivers` patches.
CullingOutcome CompareCulledAndPlain(MapData& map, const BakeLight& light,
                                     std::size_t receivers = kFloorTiles) {
  BakeScene culled = BakeOneLight(map, light, ShadowCulling::kOn);
  BakeScene plain = BakeOneLight(map, light, ShadowCulling::kOff);
  BakeScene unshadowed;
  (void)CreatePatches(map, unshadowed);
  for (Patch& patch : unshadowed.patches) patch.faceFlags |= kNoShadowsFlag;
  unshadowed.lights = {light};
  TransferLight(0, unshadowed);

  CullingOutcome outcome;
  for (std::size_t p = 0; p < plain.patches.size(); ++p) {
    const LumelGrid& a = culled.patches[p].lumels;
    const LumelGrid& b = plain.patches[p].lumels;
    for (std::size_t l = 0; l < b.size(); ++l) {
      if (!SameLumel(a[l], b[l]) && outcome.mismatches++ == 0) {
        ADD_FAILURE() << "first difference: patch " << p << " lumel " << l;
      }
      if (p < receivers &&
          Bits(b[l].colour.red) != Bits(unshadowed.patches[p].lumels[l].colour.red)) {
        ++outcome.shadowed;
      }
    }
  }
  return outcome;
}

// A receiver with a corner that is not finite (its lumels, laid from corners 0, 1 and
// 3, are) lies outside the walk of the tree and is searched lumel by lumel; the slab
// above it, boxed from its corners alone, must still shadow it.
TEST(ShadowHierarchy, ReceiverWithACornerThatIsNotFinite) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  MapData map;
  PolygonSet& set = AddArea(map);
  mapbuild::AddQuad(set, {0, 0, 0}, {40, 0, 0}, {kInf, kInf, 0}, {0, 40, 0}, kWarmTexture);
  AddFlatSquare(set, 20, 20, 25, 10);
  CullingOutcome outcome = CompareCulledAndPlain(map, PointBakeLight({20, 20, 50}, 10), 1);
  EXPECT_EQ(outcome.mismatches, 0);
  EXPECT_GT(outcome.shadowed, 0);
}

// Lumels whose normals are not their patch's plane normal (changed after the patches
// were made, with the tree built again) are lit by their own normals, as the plain
// search lights them.
TEST(ShadowHierarchy, LumelsWithNormalsOfTheirOwn) {
  MapData map;
  AddFlatSquare(AddTiledFloor(map), 10, 10, 25, 30);
  BakeScene culled;
  (void)CreatePatches(map, culled);
  const float lean = std::sqrt(0.5f);
  for (std::size_t p = 0; p < culled.patches.size(); p += 2) {
    for (Lumel& lumel : culled.patches[p].lumels) lumel.normal = {lean, 0.0f, -lean};
  }
  culled.tree = BuildPatchTree(culled.patches);
  culled.lights = {PointBakeLight({-20, 13, 60}, 10), PointBakeLight({40, 7, 50}, 10)};
  BakeScene plain = culled;
  for (std::int32_t light = 0; light < 2; ++light) {
    TransferLight(light, culled, ShadowCulling::kOn);
    TransferLight(light, plain, ShadowCulling::kOff);
  }
  for (std::size_t p = 0; p < plain.patches.size(); ++p) {
    for (std::size_t l = 0; l < plain.patches[p].lumels.size(); ++l) {
      const Lumel& a = culled.patches[p].lumels[l];
      const Lumel& b = plain.patches[p].lumels[l];
      ASSERT_EQ(Bits(a.colour.red), Bits(b.colour.red)) << "patch " << p << " lumel " << l;
      ASSERT_EQ(a.lit, b.lit);
    }
  }
}

// Occluders at the limits of the culling's arithmetic over the tiled floor, under a
// point light. needsShadow marks the cases whose occluder must darken some lumel, so
// that culling it away by mistake would show.
TEST(ShadowHierarchy, HardCasesGiveExactlyTheResultOfTestingEveryPatch) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string name;
    std::function<void(PolygonSet&)> addOccluders;
    Vec3 light;
    bool needsShadow;
  };
  std::vector<Case> cases = {
      {"tiny occluder (1e-3 units) halfway, on the segment to a lumel",
       [](PolygonSet& set) { AddFlatSquare(set, 10, 10, 25, 0.0005f); },
       {10, 10, 50},
       true},
      {"tiny occluder 1e-3 units below the light",
       [](PolygonSet& set) { AddFlatSquare(set, 10, 10, 49.999f, 0.0005f); },
       {10, 10, 50},
       true},
      {"tiny occluder far from the light, at a slant",
       [](PolygonSet& set) {
         mapbuild::AddQuad(set, {50, 50, 0.5f}, {50.001f, 50, 0.5f}, {50.001f, 50.001f, 0.5006f},
                           {50, 50.001f, 0.5006f}, kWarmTexture);
       },
       {-200, -200, 400},
       false},
      {"huge occluder (1e4 units) halfway",
       [](PolygonSet& set) { AddFlatSquare(set, 10, 10, 25, 5000); },
       {10, 10, 50},
       true},
      {"huge tilted occluder, every corner out of range",
       [](PolygonSet& set) {
         mapbuild::AddQuad(set, {-5000, -5000, -100}, {5000, -5000, -100}, {5000, 5000, 150},
                           {-5000, 5000, 150}, kWarmTexture);
       },
       {10, 10, 50},
       true},
      {"huge occluder seen edge on",
       [](PolygonSet& set) {
         mapbuild::AddQuad(set, {30, -5000, -5000}, {30, 5000, -5000}, {30, 5000, 5000},
                           {30, -5000, 5000}, kWarmTexture);
       },
       {30, 10, 40},
       false},
  };

  // A horizontal occluder at height 25 and a wall in the plane x = 30, with the light
  // in their plane (inside and outside the face) and 0.001-0.003 units to either side.
  const auto slab = [](PolygonSet& set) { AddFlatSquare(set, 10, 10, 25, 50); };
  const auto wall = [](PolygonSet& set) {
    mapbuild::AddQuad(set, {30, -50, 0}, {30, 50, 0}, {30, 50, 50}, {30, -50, 50}, kWarmTexture);
  };
  cases.push_back({"light in the slab's plane, inside it", slab, {10, 10, 25}, false});
  cases.push_back({"light in the slab's plane, outside it", slab, {80, 10, 25}, false});
  cases.push_back({"light in the wall's plane, inside it", wall, {30, 10, 40}, false});
  cases.push_back({"light in the wall's plane, beyond it", wall, {30, 80, 40}, false});
  for (float offset : {0.001f, 0.002f, 0.003f}) {
    for (float side : {1.0f, -1.0f}) {
      std::string by = std::to_string(side * offset);
      // Above the slab it shadows the floor; below it, nothing lies behind it.
      cases.push_back(
          {"light " + by + " off the slab", slab, {10, 10, 25 + side * offset}, side > 0});
      // The wall shadows the floor on its far side, whichever side the light is on.
      cases.push_back({"light " + by + " off the wall", wall, {30 + side * offset, 10, 40}, true});
    }
  }

  // The slab with one corner not finite: the plane and edges that depend on it are
  // not numbers.
  const struct {
    int corner;
    mapbuild::Point at;
  } broken[] = {
      {0, {kNaN, -40, 25}}, {1, {60, kNaN, 25}},   {2, {60, 60, kInf}},
      {3, {-kInf, 60, 25}}, {2, {kInf, kInf, 25}}, {0, {-40, -40, -kInf}},
  };
  for (const auto& b : broken) {
    mapbuild::Point corners[4] = {{-40, -40, 25}, {60, -40, 25}, {60, 60, 25}, {-40, 60, 25}};
    corners[b.corner] = b.at;
    cases.push_back(
        {"slab with corner " + std::to_string(b.corner) + " at (" + std::to_string(b.at.x) + ", " +
             std::to_string(b.at.y) + ", " + std::to_string(b.at.z) + ")",
         [corners](PolygonSet& set) {
           mapbuild::AddQuad(set, corners[0], corners[1], corners[2], corners[3], kWarmTexture);
         },
         {10, 10, 50},
         false});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapData map;
    c.addOccluders(AddTiledFloor(map));
    CullingOutcome outcome = CompareCulledAndPlain(map, PointBakeLight(c.light, 10));
    EXPECT_EQ(outcome.mismatches, 0);
    if (c.needsShadow) {
      EXPECT_GT(outcome.shadowed, 0);
    }
  }
}

// An occluder as large as the floor, at heights h = k 2^-18 around the floor's plane,
// under a light 50 units up: the segment to every lumel meets its plane at
// t = fl((50 - h) / 50), which is 1 + 1 ulp for k = -1 and -2, exactly 1 for k = 0
// and 1 - 1 ulp for k = 1. Only t < 1 blocks.
TEST(ShadowHierarchy, SegmentsEndingOneUlpFromAnOccluderPlane) {
  for (int k = -4; k <= 4; ++k) {
    float height = std::ldexp(static_cast<float>(k), -18);
    for (Vec3 light : {Vec3{10, 10, 50}, Vec3{13, 7, 50}}) {
      SCOPED_TRACE("k = " + std::to_string(k) + ", light x = " + std::to_string(light.x));
      MapData map;
      AddFlatSquare(AddTiledFloor(map), 10, 10, height, 200);
      CullingOutcome outcome = CompareCulledAndPlain(map, PointBakeLight(light, 10));
      EXPECT_EQ(outcome.mismatches, 0);
      EXPECT_EQ(outcome.shadowed > 0, k > 0);
    }
  }
}

// A receiver whose nearest lumels lie on the shadow line of an occluder's edge, with
// the edge stepped one float at a time across them, under lights at a few places: the
// dot products of the edge test round either way (the exact value can be slightly
// negative where single precision gives 0, which counts as inside), and the culling
// must keep the occluder wherever single precision might still find a lumel inside.
TEST(ShadowHierarchy, ReceiverOnTheShadowLineOfAnEdge) {
  int blocked = 0;
  int open = 0;
  for (int place = 0; place < 16; ++place) {
    const float f = static_cast<float>(place);
    const Vec3 light{3.3f + 0.37f * f, 7.1f + 0.11f * f, 47.9f + 0.13f * f};
    // The shadow of the edge x = edgeX at height 25 falls on x = 50, the first
    // column of the receiver's lumels; the others lie outside it.
    const float edgeX = light.x + (50.0f - light.x) * (light.z - 25.0f) / light.z;
    float x = edgeX;
    for (int step = 0; step < 16; ++step) x = std::nextafter(x, -1000.0f);
    for (int step = 0; step < 32; ++step, x = std::nextafter(x, 1000.0f)) {
      SCOPED_TRACE("light " + std::to_string(place) + ", edge step " + std::to_string(step));
      MapData map;
      PolygonSet& set = AddArea(map);
      mapbuild::AddQuad(set, {60, -7, 0}, {80, -7, 0}, {80, 13, 0}, {60, 13, 0}, kWarmTexture);
      mapbuild::AddQuad(set, {x - 200, -200, 25}, {x, -200, 25}, {x, 200, 25}, {x - 200, 200, 25},
                        kWarmTexture);
      CullingOutcome outcome = CompareCulledAndPlain(map, PointBakeLight(light, 10), 1);
      ASSERT_EQ(outcome.mismatches, 0);
      (outcome.shadowed > 0 ? blocked : open) += 1;
    }
  }
  EXPECT_GT(blocked, 0);
  EXPECT_GT(open, 0);
}

// The same for the plane test: a tilted occluder whose plane passes, give or take a
// few ulps, through the receiver's lumel nearest to it, so that the segment to that
// lumel meets the plane at t within a few ulps of 1 after rounding that the exact
// normal does not share.
TEST(ShadowHierarchy, ReceiverOnATiltedOccluderPlane) {
  int blocked = 0;
  int open = 0;
  for (int place = 0; place < 8; ++place) {
    const float f = static_cast<float>(place);
    // Far off, so that single precision loses most at the lumel.
    const Vec3 light{-250.3f + 3.7f * f, -220.1f + 1.1f * f, 400.9f + 1.3f * f};
    for (int k = -24; k <= 24; ++k) {
      SCOPED_TRACE("light " + std::to_string(place) + ", offset " + std::to_string(k));
      // The plane z = c - 0.01 (x - 50) - 0.013 (y + 17), highest over the receiver at
      // its lumel (0, 0) at (50, -17, 0): every other lumel lies on the light's side.
      const float c = std::ldexp(static_cast<float>(k), -18);
      auto at = [c](float x, float y) {
        return mapbuild::Point{x, y, c - 0.01f * (x - 50.0f) - 0.013f * (y + 17.0f)};
      };
      MapData map;
      PolygonSet& set = AddArea(map);
      mapbuild::AddQuad(set, {60, -7, 0}, {80, -7, 0}, {80, 13, 0}, {60, 13, 0}, kWarmTexture);
      mapbuild::AddQuad(set, at(-150, -200), at(250, -200), at(250, 200), at(-150, 200),
                        kWarmTexture);
      CullingOutcome outcome = CompareCulledAndPlain(map, PointBakeLight(light, 1000), 1);
      ASSERT_EQ(outcome.mismatches, 0);
      (outcome.shadowed > 0 ? blocked : open) += 1;
    }
  }
  EXPECT_GT(blocked, 0);
  EXPECT_GT(open, 0);
}

}  // namespace
