#include "baker/lighting/bounce/bounce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/bounce/bounce_samples.h"
#include "baker/lighting/bounce/occluder_lanes.h"
#include "baker/lighting/bounce/shaft.h"
#include "baker/lighting/light_transfer.h"
#include "baker/lighting/parallel_for.h"
#include "baker/lighting/sub_samples.h"
#include "tests/baker/lighting/bake_fixture.h"
#include "tools/mapbuild/map_builder.h"

using namespace baker;

namespace {

// Builds the patches of map, scales the starting colours by ambient, bakes the
// map's lights as --extra 1 does and adds bounces steps found by search.
BakeScene BakeWithBounces(MapData& map, int bounces, BounceSearch search, double ambient = 1.0) {
  BakeScene scene;
  (void)CreatePatches(map, scene);
  const std::vector<Colour> starts = ScaleStartingColours(scene.patches, ambient);
  for (std::size_t i = 0; i < scene.lights.size(); ++i) {
    TransferLight(static_cast<std::int32_t>(i), scene, ShadowCulling::kOn, 1);
  }
  BounceLight(scene, starts, bounces, search, {});
  return scene;
}

// A channel as its texel holds it.
int TexelChannel(float value) {
  return static_cast<int>(255.0f * std::clamp(value, 0.0f, 1.0f));
}

struct TexelDifferences {
  std::size_t texels = 0;
  std::size_t aboveTwo = 0;  // texels with a channel more than 2 apart
  int largest = 0;
};

TexelDifferences CompareTexels(const BakeScene& a, const BakeScene& b) {
  TexelDifferences differences;
  for (std::size_t p = 0; p < a.patches.size(); ++p) {
    for (std::size_t l = 0; l < a.patches[p].lumels.size(); ++l) {
      const Colour& x = a.patches[p].lumels[l].colour;
      const Colour& y = b.patches[p].lumels[l].colour;
      const int apart = std::max({std::abs(TexelChannel(x.red) - TexelChannel(y.red)),
                                  std::abs(TexelChannel(x.green) - TexelChannel(y.green)),
                                  std::abs(TexelChannel(x.blue) - TexelChannel(y.blue))});
      ++differences.texels;
      if (apart > 2) ++differences.aboveTwo;
      differences.largest = std::max(differences.largest, apart);
    }
  }
  return differences;
}

// A room of 120 x 120 x 80 in tiles of 40, with a crate and a pillar that stand in
// the way of much of the bounced light, and a light: about 2,000 lumels.
void AddFurnishedRoom(MapData& map) {
  PolygonSet& set = AddArea(map);
  mapbuild::AddRoom(set, {0, 0, 0}, {120, 120, 80}, 40, kWarmTexture);
  mapbuild::AddBox(set, {15, 15, 0}, {50, 50, 30}, 40, kWarmTexture);
  mapbuild::AddBox(set, {75, 70, 0}, {90, 85, 80}, 40, kWarmTexture);
  map.lights.push_back(mapbuild::PointLight({90, 30, 60}, {1, 1, 1}, 8));
}

// Two rooms of 100 x 100 x 80 behind a wall of 4 units with a door of 20 x 60 in it,
// and a light in the first: the second room's light comes through the door.
void AddRoomsWithADoor(MapData& map) {
  PolygonSet& set = AddArea(map);
  const auto quad = [&set](mapbuild::Point origin, mapbuild::Point across, mapbuild::Point up) {
    mapbuild::AddTiledQuad(set, origin, across, up, 50, kWarmTexture);
  };
  // Each room's floor, ceiling and three walls, lit from inside.
  for (const float x : {0.0f, 104.0f}) {
    quad({x, 0, 0}, {100, 0, 0}, {0, 100, 0});
    quad({x, 0, 80}, {0, 100, 0}, {100, 0, 0});
    quad({x, 0, 0}, {0, 0, 80}, {100, 0, 0});
    quad({x, 100, 0}, {100, 0, 0}, {0, 0, 80});
  }
  quad({0, 0, 0}, {0, 100, 0}, {0, 0, 80});
  quad({204, 0, 0}, {0, 0, 80}, {0, 100, 0});
  // The wall between, on both sides, around the door at y 40-60, z 0-60.
  quad({100, 0, 0}, {0, 0, 80}, {0, 40, 0});
  quad({100, 60, 0}, {0, 0, 80}, {0, 40, 0});
  quad({100, 40, 60}, {0, 0, 20}, {0, 20, 0});
  quad({104, 0, 0}, {0, 40, 0}, {0, 0, 80});
  quad({104, 60, 0}, {0, 40, 0}, {0, 0, 80});
  quad({104, 40, 60}, {0, 20, 0}, {0, 0, 20});
  // The door's sides, top and floor.
  quad({100, 40, 0}, {0, 0, 60}, {4, 0, 0});
  quad({100, 60, 0}, {4, 0, 0}, {0, 0, 60});
  quad({100, 40, 60}, {0, 20, 0}, {4, 0, 0});
  quad({100, 40, 0}, {4, 0, 0}, {0, 20, 0});
  map.lights.push_back(mapbuild::PointLight({40, 60, 50}, {1, 1, 1}, 8));
}

}  // namespace

TEST(CellWeight, IsTheAreaOfTheFaceInsideEachCell) {
  struct Case {
    const char* name;
    std::vector<mapbuild::Point> corners;
    double area;
  };
  const Case cases[] = {
      {"square of 20", {{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}}, 400.0},
      {"edge of 21", {{0, 0, 0}, {21, 0, 0}, {21, 20, 0}, {0, 20, 0}}, 420.0},
      {"triangle", {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}}, 200.0},
      {"slanted triangle", {{0, 0, 0}, {37, 0, 5}, {3, 23, 0}}, 0.0},
      {"widened edge", {{0, 0, 0}, {1300, 0, 0}, {1300, 30, 0}, {0, 30, 0}}, 39000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapData map;
    PolygonSet& set = AddArea(map);
    if (c.corners.size() == 3) {
      mapbuild::AddTriangle(set, c.corners[0], c.corners[1], c.corners[2], kWarmTexture);
    } else {
      mapbuild::AddQuad(set, c.corners[0], c.corners[1], c.corners[2], c.corners[3], kWarmTexture);
    }
    BakeScene scene;
    (void)CreatePatches(map, scene);
    const Patch& patch = scene.patches[0];
    const FaceFrame frame = FaceFrameOf(patch);
    double area = c.area;
    if (area == 0.0) {
      const Vec3 cross =
          Cross(Sub(patch.corners[1], patch.corners[0]), Sub(patch.corners[2], patch.corners[0]));
      area = Length(cross) / 2.0;
    }
    double sum = 0.0;
    for (std::int32_t j = 0; j < patch.gridHeight; ++j) {
      for (std::int32_t i = 0; i < patch.gridWidth; ++i) {
        const double weight = CellWeight(frame, i, j);
        EXPECT_GE(weight, 0.0);
        // The first row and column of the margin lie wholly outside.
        if (i == 0 || j == 0) {
          EXPECT_EQ(weight, 0.0);
        }
        sum += weight;
      }
    }
    EXPECT_NEAR(sum, area, area * 1e-6);  // float steps
  }
  // The square of 20: a quarter cell at corner 0, a half along an edge, a full cell
  // inside.
  MapData map;
  AddSquare(AddArea(map));
  BakeScene scene;
  (void)CreatePatches(map, scene);
  const FaceFrame frame = FaceFrameOf(scene.patches[0]);
  EXPECT_NEAR(CellWeight(frame, 1, 1), 25.0, 1e-9);
  EXPECT_NEAR(CellWeight(frame, 2, 1), 50.0, 1e-9);
  EXPECT_NEAR(CellWeight(frame, 2, 2), 100.0, 1e-9);
  EXPECT_EQ(CellWeight(frame, 0, 2), 0.0);
}

// The fast search takes far lumels together: its texels stay within 2 of the plain
// search's on 99.9 % of them and within 6 on every one, over two steps, in a
// furnished room and in two rooms joined by a door.
TEST(Bounce, ClustersKeepCloseToEveryPair) {
  for (void (*build)(MapData&) : {AddFurnishedRoom, AddRoomsWithADoor}) {
    const int bounces = 2;
    MapData plainMap;
    build(plainMap);
    MapData fastMap;
    build(fastMap);
    const BakeScene plain = BakeWithBounces(plainMap, bounces, BounceSearch::kEveryPair, 0.3);
    const BakeScene fast = BakeWithBounces(fastMap, bounces, BounceSearch::kClusters, 0.3);
    const TexelDifferences differences = CompareTexels(plain, fast);
    EXPECT_GT(differences.texels, 1500u);
    EXPECT_LE(differences.aboveTwo, differences.texels / 1000);
    EXPECT_LE(differences.largest, 6);
    // The bounce does show: many texels are brighter than the direct light left them.
    MapData directMap;
    build(directMap);
    const BakeScene direct = BakeWithBounces(directMap, 0, BounceSearch::kClusters, 0.3);
    EXPECT_GT(CompareTexels(direct, plain).aboveTwo, differences.texels / 4);
  }
}

// In a closed box every bit of light a face sends lands on another face: each step
// gives, weighted by area, the reflectance times what the step before it gave.
TEST(Bounce, ClosedBoxPassesOnItsReflectanceOfTheLight) {
  MapData map;
  mapbuild::AddRoom(AddArea(map), {0, 0, 0}, {150, 150, 150}, 75, kWarmTexture);
  map.lights.push_back(mapbuild::PointLight({45, 60, 100}, {1, 1, 1}, 30));
  BakeScene scene;
  (void)CreatePatches(map, scene);
  const std::vector<Colour> starts = ScaleStartingColours(scene.patches, 1.0);
  TransferLight(0, scene, ShadowCulling::kOn, 1);
  const BounceSamples samples = MakeBounceSamples(scene.patches);
  const double rho = 0.5;  // the red of the texture
  LumelLight light(samples.size());
  for (std::size_t p = 0; p < scene.patches.size(); ++p) {
    for (std::size_t l = samples.first[p]; l < samples.first[p + 1]; ++l) {
      light[l].red = scene.patches[p].lumels[l - samples.first[p]].colour.red - starts[p].red;
    }
  }
  const auto weighted = [&](const LumelLight& e) {
    double sum = 0.0;
    for (std::size_t l = 0; l < e.size(); ++l) sum += samples.weight[l] * e[l].red;
    return sum;
  };
  for (const BounceSearch search : {BounceSearch::kClusters, BounceSearch::kEveryPair}) {
    LumelLight previous = light;
    for (int step = 1; step <= (search == BounceSearch::kClusters ? 3 : 1); ++step) {
      SCOPED_TRACE(step);
      LumelLight emitted = previous;
      for (Colour& c : emitted) c = {static_cast<float>(rho * c.red), 0.0f, 0.0f};
      LumelLight received;
      BounceStep(scene, samples, emitted, received, search, {}, step);
      EXPECT_NEAR(weighted(received) / weighted(previous), rho, rho * 0.03);
      previous = received;
    }
  }
}

// Two rooms side by side, a 4-unit wall between them, a light in one: no bounced
// light reaches the dark room, by either search.
TEST(Bounce, NoLightBouncesThroughAWallOfFourUnits) {
  for (const BounceSearch search : {BounceSearch::kClusters, BounceSearch::kEveryPair}) {
    SCOPED_TRACE(search == BounceSearch::kClusters ? "clusters" : "every pair");
    MapData map;
    AddTwoRoomsBehindAWall(map);
    map.lights.push_back(mapbuild::PointLight({50, 50, 50}, {1, 1, 1}, 20));
    BakeScene unlit;
    (void)CreatePatches(map, unlit);
    const BakeScene scene = BakeWithBounces(map, search == BounceSearch::kClusters ? 3 : 1, search);
    bool litRoomChanged = false;
    for (std::size_t p = 0; p < scene.patches.size(); ++p) {
      const Patch& patch = scene.patches[p];
      for (std::size_t l = 0; l < patch.lumels.size(); ++l) {
        const bool changed = !SameColour(patch.lumels[l].colour, unlit.patches[p].lumels[l].colour);
        if (patch.centre.x > 102) {
          EXPECT_FALSE(changed) << "patch " << p << " lumel " << l;
        } else {
          litRoomChanged |= changed;
        }
      }
    }
    EXPECT_TRUE(litRoomChanged);
  }
}

// The same colours on every number of threads.
TEST(Bounce, SameOnEveryNumberOfThreads) {
  std::vector<float> first;
  for (const int threads : {1, 3, ParallelThreads() + 1}) {
    SCOPED_TRACE(threads);
    SetParallelThreads(threads);
    MapData map;
    AddFurnishedRoom(map);
    const BakeScene scene = BakeWithBounces(map, 2, BounceSearch::kClusters, 0.5);
    std::vector<float> colours;
    for (const Patch& patch : scene.patches) {
      for (const Lumel& lumel : patch.lumels) {
        colours.insert(colours.end(), {lumel.colour.red, lumel.colour.green, lumel.colour.blue});
      }
    }
    if (first.empty()) first = colours;
    EXPECT_TRUE(colours == first);
  }
  SetParallelThreads(0);
}

// Every point of every segment between two boxes lies inside their shaft.
TEST(Shaft, HoldsEverySegmentBetweenItsBoxes) {
  std::uint32_t state = 12345;
  const auto next = [&state](double low, double high) {
    state = state * 1664525u + 1013904223u;
    return low + (high - low) * (state >> 8) / 16777216.0;
  };
  for (int trial = 0; trial < 2000; ++trial) {
    double lo[2][3];
    double hi[2][3];
    for (int b = 0; b < 2; ++b) {
      for (int a = 0; a < 3; ++a) {
        lo[b][a] = next(-100, 100);
        // Some boxes flat along an axis, as the boxes of flat faces are.
        hi[b][a] = lo[b][a] + (trial % 4 == a ? 0.0 : next(0, 50));
      }
    }
    const Shaft shaft = MakeShaft(lo[0], hi[0], lo[1], hi[1]);
    for (int s = 0; s < 20; ++s) {
      double x[3];
      double y[3];
      for (int a = 0; a < 3; ++a) {
        x[a] = next(lo[0][a], hi[0][a]);
        y[a] = next(lo[1][a], hi[1][a]);
      }
      const double t = next(0, 1);
      float point[3];
      for (int a = 0; a < 3; ++a) point[a] = static_cast<float>(x[a] + t * (y[a] - x[a]));
      ASSERT_FALSE(OutsideShaft(shaft, point, point, 1e-3)) << "trial " << trial;
    }
    // The far corner of the union box beyond a cutting plane lies outside.
    for (int k = 0; k < shaft.count; ++k) {
      float corner[3];
      for (int a = 0; a < 3; ++a) corner[a] = static_cast<float>(std::min(lo[0][a], lo[1][a]));
      for (int e = 0; e < 2; ++e) {
        const int a = shaft.axes[k][e];
        corner[a] = static_cast<float>(shaft.n[k][e] > 0 ? std::max(hi[0][a], hi[1][a])
                                                         : std::min(lo[0][a], lo[1][a]));
      }
      float low[3] = {corner[0], corner[1], corner[2]};
      EXPECT_TRUE(OutsideShaft(shaft, low, corner, 1e-3) ||
                  std::abs(shaft.n[k][0]) + std::abs(shaft.n[k][1]) < 1e-9)
          << "trial " << trial << " plane " << k;
    }
  }
}

// An occluder the test leaves out never blocks, whichever group blocked last; every
// other one still does.
TEST(OccluderSet, LeavesOutTheOccluderItIsToldTo) {
  // Squares of 10 x 10 at heights 0 to 5: two groups of four lanes.
  std::vector<OccluderShape> squares;
  for (int k = 0; k < 6; ++k) {
    squares.push_back({{0, 0, 1},
                       static_cast<float>(k),
                       {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}},
                       {0, -10, -10, 0}});
  }
  OccluderSet set;
  set.Fill(squares);
  const float below[3] = {5, 5, -1};
  const float low[3] = {5, 5, 0.5f};
  const float high[3] = {5, 5, 4.5f};
  const float above[3] = {5, 5, 6};
  const float aside[3] = {15, 5, 6};
  const float besideBelow[3] = {15, 5, -1};
  EXPECT_FALSE(set.Open(below, low));
  EXPECT_TRUE(set.Open(below, low, 0));
  EXPECT_FALSE(set.Open(below, above, 0));
  EXPECT_FALSE(set.Open(below, above, 5));
  EXPECT_FALSE(set.Open(high, above));  // only square 5, in the second group
  EXPECT_TRUE(set.Open(high, above, 5));
  EXPECT_TRUE(set.Open(besideBelow, aside));
}
