/*
 * Builds small maps in memory, runs CreatePatches on them and checks what it leaves in the
 * BakeScene and counts in the PatchReport. The grid cases share one layout: lumels stand 10 units
 * apart, lumel (1, 1) sits on corner 0, and lightmap coordinates are lumel positions divided by
 * 128. Changes to a map have to be made before the call, since the scene is filled from the map at
 * that moment. A patch keeps a pointer to its MapFace, so the map must outlive the scene and its
 * faces must not move.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/baker/lighting/bake_fixture.h"

using namespace common;
using namespace baker;

namespace {

// Allows a few units in the last place per component. Around an expected 0 that is practically
// exact, and a NaN fails, so expecting a zero vector also rules out a division by a zero length.
void ExpectVec(Vec3 actual, float x, float y, float z) {
  EXPECT_FLOAT_EQ(actual.x, x);
  EXPECT_FLOAT_EQ(actual.y, y);
  EXPECT_FLOAT_EQ(actual.z, z);
}

// Takes one pair per corner, in corner order and in lumel units: {3, 1} stands for (3/128, 1/128).
// The comparison can be exact because dividing by a power of two does not round these values.
void ExpectCoords(const Patch& patch, std::initializer_list<std::pair<float, float>> expected) {
  int k = 0;
  for (auto [u, v] : expected) {
    EXPECT_EQ(patch.lightmapCoords[k][0], u / 128.0f) << "corner " << k;
    EXPECT_EQ(patch.lightmapCoords[k][1], v / 128.0f) << "corner " << k;
    ++k;
  }
}

TEST(CreatePatches, SquareFaceGetsPlaneGridOriginAndCoordinates) {
  MapData map;
  MapFace& face = AddSquare(AddArea(map));
  BakeScene scene;
  PatchReport report = CreatePatches(map, scene);

  ASSERT_EQ(scene.patches.size(), 1u);
  const Patch& patch = scene.patches[0];
  EXPECT_EQ(report.degenerateFaces, 0);
  EXPECT_EQ(report.widenedFaces, 0);
  EXPECT_EQ(patch.face, &face);
  EXPECT_EQ(patch.cornerCount, 4);
  ExpectVec(patch.centre, 10, 10, 0);
  // The corners run counterclockwise seen from +z, so edge A cross edge B points to +z; the patch
  // normal is the opposite direction.
  ExpectVec(patch.planeNormal, 0, 0, -1);
  // An edge of 20 units is 2 steps of 10, plus 2 more lumels: 4. Column 0 lies one step before
  // corner 0 and column 3 falls on corner 1.
  EXPECT_EQ(patch.gridWidth, 4);
  EXPECT_EQ(patch.gridHeight, 4);
  ASSERT_EQ(patch.lumels.size(), 16u);
  ExpectVec(LumelAt(patch, 0, 0).position, -10, -10, 0);  // the origin
  ExpectVec(LumelAt(patch, 1, 1).position, 0, 0, 0);      // corner 0
  ExpectVec(LumelAt(patch, 3, 1).position, 20, 0, 0);     // corner 1
  ExpectVec(LumelAt(patch, 3, 3).position, 20, 20, 0);    // corner 2
  ExpectVec(LumelAt(patch, 2, 3).position, 10, 20, 0);    // row 3, column 2
  ExpectCoords(patch, {{1, 1}, {3, 1}, {3, 3}, {1, 3}});
  for (const Lumel& lumel : patch.lumels) {
    ExpectVec(lumel.normal, 0, 0, -1);
    // The factor is a double, so the product is formed in double and then narrowed. The exact
    // comparison depends on the expected value being computed the same way.
    EXPECT_EQ(lumel.colour.red, static_cast<float>(0.6 * 0.5f));
    EXPECT_EQ(lumel.colour.green, static_cast<float>(0.6 * 0.4f));
    EXPECT_EQ(lumel.colour.blue, static_cast<float>(0.6 * 0.3f));
  }
}

// With three corners, edge B runs from corner 0 to corner 2, where a quad uses corner 3. The third
// corner therefore gets coordinates (1, 3), the ones a square gives its fourth.
TEST(CreatePatches, TriangleUsesItsThirdCornerForEdgeB) {
  MapData map;
  mapbuild::AddTriangle(AddArea(map), {0, 0, 0}, {20, 0, 0}, {0, 20, 0}, kWarmTexture);
  BakeScene scene;
  (void)CreatePatches(map, scene);
  const Patch& patch = scene.patches.at(0);
  EXPECT_EQ(patch.cornerCount, 3);
  EXPECT_EQ(patch.gridWidth, 4);
  EXPECT_EQ(patch.gridHeight, 4);
  ExpectVec(patch.centre, 20.0f / 3, 20.0f / 3, 0);
  ExpectVec(LumelAt(patch, 1, 3).position, 0, 20, 0);
  ExpectCoords(patch, {{1, 1}, {3, 1}, {1, 3}});
}

TEST(CreatePatches, PartialLumelRoundsTheGridUp) {
  MapData map;
  mapbuild::AddQuad(AddArea(map), {0, 0, 0}, {21, 0, 0}, {21, 20, 0}, {0, 20, 0}, kWarmTexture);
  BakeScene scene;
  (void)CreatePatches(map, scene);
  const Patch& patch = scene.patches.at(0);
  // The 2.1 steps round up to 3, and 3 + 2 gives 5 columns.
  EXPECT_EQ(patch.gridWidth, 5);  // a = 2.1
  EXPECT_EQ(patch.gridHeight, 4);
  // The coordinate keeps the unrounded 2.1, so corner 1 lies between columns 3 and 4 rather than
  // on a lumel.
  EXPECT_FLOAT_EQ(patch.lightmapCoords[1][0], 3.1f / 128);
  // The steps keep lumel (1, 1) on corner 0 and divide the edge evenly.
  ExpectVec(LumelAt(patch, 0, 1).position, -10, 0, 0);
  // Column 4 is three steps of 10 past corner 0, which puts it beyond the corner at 21.
  EXPECT_NEAR(LumelAt(patch, 4, 1).position.x, 30, 1e-4);
}

// A texture whose three channels sum to more than 1.0 starts its lumels at 0.6 times its colour;
// any other starts them at a flat 0.2 grey. The sum decides, not a single channel: 0.3 three times
// is 0.9 and gives grey, while {0, 0, 1.5} keeps its blue.
TEST(CreatePatches, StartingColourFollowsTheTextureBrightness) {
  // The next float after 0.25 is 2^-25 larger. Floats just above 1.0 are 2^-23 apart, so a
  // single-precision sum would lose the excess and choose grey.
  const float kJustAboveQuarter = std::nextafter(0.25f, 1.0f);
  struct Case {
    float texture[3];
    float start[3];
  };
  const Case cases[] = {
      {{0.5f, 0.4f, 0.3f},
       {static_cast<float>(0.6 * 0.5f), static_cast<float>(0.6 * 0.4f),
        static_cast<float>(0.6 * 0.3f)}},
      {{0.3f, 0.3f, 0.3f}, {0.2f, 0.2f, 0.2f}},
      {{0.5f, 0.25f, 0.25f}, {0.2f, 0.2f, 0.2f}},  // a sum of exactly 1.0
      // Just above 1.0 in double, though the sum rounds to 1.0 in single precision.
      {{0.5f, 0.25f, kJustAboveQuarter},
       {static_cast<float>(0.6 * 0.5f), static_cast<float>(0.6 * 0.25f),
        static_cast<float>(0.6 * kJustAboveQuarter)}},
      {{0.0f, 0.0f, 1.5f}, {0.0f, 0.0f, static_cast<float>(0.6 * 1.5f)}},
  };
  for (const Case& c : cases) {
    MapData map;
    AddSquare(AddArea(map));
    for (int i = 0; i < 3; ++i) map.textureColours[kWarmTexture][i] = c.texture[i];
    BakeScene scene;
    (void)CreatePatches(map, scene);
    const Colour& start = scene.patches.at(0).lumels.at(5).colour;
    EXPECT_EQ(start.red, c.start[0]) << c.texture[0] << " " << c.texture[1] << " " << c.texture[2];
    EXPECT_EQ(start.green, c.start[1]);
    EXPECT_EQ(start.blue, c.start[2]);
  }
}

// The normal comes from corners 0, 1 and 2, which lie on one line here, so their cross product is
// zero and must stay zero instead of becoming NaN. The grid edges go to corners 1 and 3, with
// lengths 10 and 20, so the face does not count as degenerate.
TEST(CreatePatches, CollinearFirstCornersGiveAZeroNormalWithoutWarning) {
  MapData map;
  mapbuild::AddQuad(AddArea(map), {0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {0, 20, 0}, kWarmTexture);
  BakeScene scene;
  PatchReport report = CreatePatches(map, scene);
  EXPECT_EQ(report.degenerateFaces, 0);
  ExpectVec(scene.patches.at(0).planeNormal, 0, 0, 0);
  ExpectVec(scene.patches.at(0).lumels.at(0).normal, 0, 0, 0);
}

TEST(CreatePatches, LightsAreConvertedToWorldUnits) {
  MapData map;
  MapLight light{};
  light.kindBits = 3;
  light.position[0] = 1;
  light.position[1] = 2;
  light.position[2] = 3;
  light.direction[2] = 5;
  light.colour[0] = 0.25f;
  light.directedIntensity = 2;
  light.pointIntensity = 4;
  map.lights = {light, MapLight{}};
  BakeScene scene;
  (void)CreatePatches(map, scene);
  ASSERT_EQ(scene.lights.size(), 2u);
  const BakeLight& baked = scene.lights[0];
  // Positions are multiplied by 10 and z changes sign: 3 becomes -30.
  ExpectVec(baked.position, 10, 20, -30);
  // The direction is only brought to length 1. Its z keeps its sign, unlike that of the position.
  ExpectVec(baked.direction, 0, 0, 1);
  EXPECT_EQ(baked.kindBits, 3u);
  EXPECT_EQ(baked.colour.red, 0.25f);
  EXPECT_EQ(baked.directedIntensity, 2.0f);
  EXPECT_EQ(baked.pointIntensity, 4.0f);
  ExpectVec(scene.lights[1].direction, 0, 0, 0);  // a zero direction stays zero
}

TEST(CreatePatches, OnlyLitSetsGetPatchesInBakingOrder) {
  MapData map;
  PolygonSet& own = AddArea(map);
  MapArea& area = *map.areas.back();
  // The containers are grown before any face is added, because the test keeps face addresses and
  // later growth could move the sets that hold them.
  area.parts.emplace_back();
  area.groups.emplace_back();
  area.groups.back().furtherSets.resize(2);
  map.objects.resize(1);
  MapObject& object = map.objects[0];

  const MapFace* expected[] = {
      &AddSquare(own),
      &AddSquare(area.parts[0].set),
      &AddSquare(area.groups[0].furtherSets[0]),
      &AddSquare(area.groups[0].furtherSets[1]),
      &AddSquare(object.setA),
      &AddSquare(object.setB),
  };
  AddSquare(area.groups[0].baseSet);  // unlit
  AddSquare(object.setC);             // unlit

  BakeScene scene;
  (void)CreatePatches(map, scene);
  ASSERT_EQ(scene.patches.size(), std::size(expected));
  for (std::size_t i = 0; i < scene.patches.size(); ++i) {
    EXPECT_EQ(scene.patches[i].face, expected[i]) << "patch " << i;
  }
}

TEST(CreatePatches, LongEdgesGetAWiderSpacingToFitAPage) {
  struct Case {
    float length;
    int width;
    bool widened;
  };
  // 1260 units are 126 steps, and 126 + 2 just fills the 128 columns. 1261 units would need 127 +
  // 2 = 129, so the edge is divided into 126 wider steps of about 10.008; 5000 units give steps of
  // about 39.7.
  const Case cases[] = {{1260, 128, false}, {1261, 128, true}, {5000, 128, true}};
  for (const Case& c : cases) {
    MapData map;
    mapbuild::AddQuad(AddArea(map), {0, 0, 0}, {c.length, 0, 0}, {c.length, 20, 0}, {0, 20, 0},
                      kWarmTexture);
    BakeScene scene;
    PatchReport report = CreatePatches(map, scene);
    const Patch& patch = scene.patches.at(0);
    SCOPED_TRACE(c.length);
    EXPECT_EQ(report.widenedFaces, c.widened ? 1 : 0);
    EXPECT_EQ(patch.gridWidth, c.width);
    EXPECT_EQ(patch.gridHeight, 4);  // the short edge keeps its spacing
    EXPECT_EQ(patch.lightmapCoords[1][0], 127.0f / 128);
    // Lumel (1, 1) stays on corner 0 and lumel (127, 1) on corner 1.
    ExpectVec(LumelAt(patch, 1, 1).position, 0, 0, 0);
    // The tolerance grows with the edge, since float rounding does too: 0.005 at a length of 5000.
    EXPECT_NEAR(LumelAt(patch, 127, 1).position.x, c.length, c.length * 1e-6);
    ExpectVec(LumelAt(patch, 1, 3).position, 0, 20, 0);
  }
}

// Each case spoils one property of an otherwise sound square. The face still yields a patch with a
// usable grid and is counted once in the report.
TEST(CreatePatches, DegenerateFacesGetSafeFallbacks) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    mapbuild::Point corner1;
    std::uint16_t cornerCount;
    std::int16_t texture;
    std::uint16_t corner2Index;
    int expectedCorners;
  };
  // Corners 0, 2 and 3 are (0,0,0), (20,20,0), (0,20,0) unless a case says otherwise.
  const Case cases[] = {
      {"edge A of length 0", {0, 0, 0}, 4, kWarmTexture, 2, 4},
      {"edge A not finite", {nan, 0, 0}, 4, kWarmTexture, 2, 4},
      {"two corners", {20, 0, 0}, 2, kWarmTexture, 2, 3},
      {"five corners", {20, 0, 0}, 5, kWarmTexture, 2, 4},
      {"texture -1", {20, 0, 0}, 4, -1, 2, 4},
      {"texture 300", {20, 0, 0}, 4, 300, 2, 4},
      {"vertex index beyond the set", {20, 0, 0}, 4, kWarmTexture, 999, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapData map;
    PolygonSet& set = AddArea(map);
    MapFace& face =
        mapbuild::AddQuad(set, {0, 0, 0}, c.corner1, {20, 20, 0}, {0, 20, 0}, c.texture);
    // Corner counts are brought into the range 3 to 4: 2 becomes 3, and 5 becomes 4.
    face.cornerCount = c.cornerCount;
    // Index 2 leaves the quad as it was; only 999 points outside its vertices.
    face.corners[2] = c.corner2Index;
    BakeScene scene;
    PatchReport report = CreatePatches(map, scene);
    EXPECT_EQ(report.degenerateFaces, 1);
    const Patch& patch = scene.patches.at(0);
    EXPECT_EQ(patch.cornerCount, c.expectedCorners);
    // Two lumels per side is the least a grid gets, which is what an edge of no steps leaves.
    EXPECT_GE(patch.gridWidth, 2);
    EXPECT_GE(patch.gridHeight, 2);
    EXPECT_EQ(patch.lumels.size(), static_cast<std::size_t>(patch.gridWidth * patch.gridHeight));
    for (int k = 0; k < patch.cornerCount; ++k) {
      EXPECT_TRUE(std::isfinite(patch.lightmapCoords[k][0]));
      EXPECT_TRUE(std::isfinite(patch.lightmapCoords[k][1]));
    }
    // An unknown texture has no colour: the lumels start grey.
    if (c.texture != kWarmTexture) {
      EXPECT_EQ(patch.lumels[0].colour.red, 0.2f);
    }
  }
}

TEST(CreatePatches, SetWithoutVerticesPutsEveryCornerAtTheOrigin) {
  MapData map;
  PolygonSet& set = AddArea(map);
  mapbuild::AddFace(set, {0, 1, 2, 3}, kWarmTexture);
  BakeScene scene;
  PatchReport report = CreatePatches(map, scene);
  // Four missing vertices and two edges of length 0 still make one degenerate face: the report
  // counts faces, not reasons.
  EXPECT_EQ(report.degenerateFaces, 1);
  ExpectVec(scene.patches.at(0).centre, 0, 0, 0);
  EXPECT_EQ(scene.patches[0].gridWidth, 2);
}

}  // namespace
