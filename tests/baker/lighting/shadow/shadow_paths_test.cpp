// Whole bakes of maps made to be hard for the occluder search, through the patch tree
// on every number of threads from one to more than the cores, and once with the plain
// search: the written map files must be the same, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "baker/lighting/parallel_for.h"
#include "common/host_cores.h"
#include "tests/common/scratch_dir.h"
#include "tools/mapbuild/map_builder.h"

using namespace baker;

namespace {

namespace fs = std::filesystem;
using mapbuild::Point;

constexpr std::int16_t kTexture = 1;

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::string text = ReadText(file);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

enum class Shadows { kTree, kEveryPatch, kNone };

// Loads mapFile, bakes every light and writes the result to outFile.
void BakeFile(const fs::path& mapFile, const fs::path& colourFile, const fs::path& outFile,
              Shadows shadows, int extra = kNoExtra) {
  // Removed first: the Windows build's copy does not overwrite.
  fs::remove(outFile);
  fs::copy_file(mapFile, outFile);
  MapData map;
  map.SetFileName(outFile.string().c_str());
  ASSERT_TRUE(map.Load().ok());
  map.SetColourFileName(colourFile.string().c_str());
  ASSERT_TRUE(map.LoadTextureColours().ok());
  BakeScene scene;
  (void)CreatePatches(map, scene);
  if (shadows == Shadows::kNone) {
    for (Patch& patch : scene.patches) patch.faceFlags |= kNoShadowsFlag;
  }
  if (shadows == Shadows::kEveryPatch) {
    for (std::size_t i = 0; i < scene.lights.size(); ++i) {
      TransferLight(static_cast<std::int32_t>(i), scene, ShadowCulling::kOff, extra);
    }
  } else {
    // Several lights at a time, as solvane transfers them.
    TransferLights(scene, ShadowCulling::kOn, extra, [](std::uint32_t) {});
  }
  ASSERT_TRUE(BuildLightmaps(scene, map).ok());
  ASSERT_TRUE(map.Save().ok());
}

// A floor of 20-unit tiles over [-100, 100]^2 at z = 0, lit from above: its lumels
// lie every 10 units, on every multiple of 10.
void AddFloor(PolygonSet& set) {
  mapbuild::AddTiledQuad(set, {-100, -100, 0}, {200, 0, 0}, {0, 200, 0}, 20, kTexture);
}

void AddPointLights(mapbuild::Map& map, std::initializer_list<Point> places) {
  for (Point at : places) map.lights.push_back(mapbuild::PointLight(at, {1, 0.9f, 0.8f}, 20));
}

// A small deterministic generator, the same on every platform.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed) {}
  // A value in [0, 1).
  float Unit() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }
  int Below(int count) { return static_cast<int>(Unit() * static_cast<float>(count)); }

 private:
  std::uint32_t state_;
};

Point Plus(Point a, Point b, float s = 1.0f) {
  return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

// Lights at and near the planes of patches that lie from a few hundred to 60,000
// units away in those planes: long thin strips aimed at the light (along the line
// from the light) or across that line, and huge squares, in planes across an axis and
// in tilted planes. Such a light sees the patches nearly edge on, where rounding
// decides how their edge planes face. A floor and a ceiling around the lights receive
// the segments that cross those planes near the light.
void AddPlaneSweep(mapbuild::Map& map) {
  PolygonSet& set = map.areas.emplace_back().ownSet;
  mapbuild::AddTiledQuad(set, {-200, -200, 0}, {400, 0, 0}, {0, 400, 0}, 40, kTexture);
  mapbuild::AddTiledQuad(set, {-200, -200, 250}, {0, 400, 0}, {400, 0, 0}, 40, kTexture);
  Dice dice(17);
  const float offsets[] = {0.0f, 1e-3f, -1e-3f, 0.05f, -0.5f, 3.0f, 0.0f, 1e-4f};
  const float distances[] = {650, 2500, 9000, 24000, 60000};
  const float widths[] = {0.05f, 0.6f, 9.0f};
  for (int i = 0; i < 24; ++i) {
    const Point light{-150 + 300 * dice.Unit(), -150 + 300 * dice.Unit(), 40 + 170 * dice.Unit()};
    map.lights.push_back(mapbuild::PointLight(light, {1, 0.9f, 0.8f}, 30));
    // The plane: across z, across x, or tilted; through the light, or just off it.
    Point normal{0, 0, 1};
    if (i % 3 == 1) normal = {1, 0, 0};
    if (i % 3 == 2) {
      const float a = 6.2831853f * dice.Unit();
      normal = {0.6f * std::cos(a), 0.6f * std::sin(a), 0.8f};
    }
    const Point foot = Plus(light, normal, offsets[i % 8]);
    // Two directions in the plane.
    Point along = i % 3 == 1 ? Point{0, 1, 0} : Point{1, 0, 0};
    if (i % 3 == 2) along = {normal.y, -normal.x, 0};  // horizontal
    const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    along = {along.x / length, along.y / length, along.z / length};
    const Point across{normal.y * along.z - normal.z * along.y,
                       normal.z * along.x - normal.x * along.z,
                       normal.x * along.y - normal.y * along.x};
    for (int strip = 0; strip < 6; ++strip) {
      const float turn = 6.2831853f * dice.Unit();
      const Point out =
          Plus({along.x * std::cos(turn), along.y * std::cos(turn), along.z * std::cos(turn)},
               across, std::sin(turn));
      const Point side =
          Plus({across.x * std::cos(turn), across.y * std::cos(turn), across.z * std::cos(turn)},
               along, -std::sin(turn));
      const float distance = distances[dice.Below(5)];
      const Point near = Plus(foot, out, distance);
      if (strip == 5) {
        // A huge square, one corner towards the light.
        const Point far = Plus(near, out, 2400);
        mapbuild::AddQuad(set, near, Plus(Plus(near, out, 1200), side, 1200), far,
                          Plus(Plus(near, out, 1200), side, -1200), kTexture);
        continue;
      }
      const float width = widths[dice.Below(3)];
      if (strip % 2 == 0) {
        // Along the line from the light: its long edges pass the light.
        const Point end = Plus(near, out, 40 + 1200 * dice.Unit());
        mapbuild::AddQuad(set, Plus(near, side, -width / 2), Plus(end, side, -width / 2),
                          Plus(end, side, width / 2), Plus(near, side, width / 2), kTexture);
      } else {
        // Across it.
        const float half = 20 + 600 * dice.Unit();
        mapbuild::AddQuad(set, Plus(near, side, -half), Plus(near, side, half),
                          Plus(Plus(near, side, half), out, width),
                          Plus(Plus(near, side, -half), out, width), kTexture);
      }
    }
  }
}

struct HardMap {
  std::string name;
  std::function<void(mapbuild::Map&)> build;
};

std::vector<HardMap> HardMaps() {
  return {
      {"faces touching and crossing",
       [](mapbuild::Map& map) {
         PolygonSet& set = map.areas.emplace_back().ownSet;
         AddFloor(set);
         // Two boxes sharing a side, a third sunk into both, two quads crossing in an X.
         mapbuild::AddBox(set, {-40, -40, 0}, {0, 0, 30}, 10, kTexture);
         mapbuild::AddBox(set, {0, -40, 0}, {40, 0, 30}, 10, kTexture);
         mapbuild::AddBox(set, {-10, -20, 10}, {10, 20, 50}, 10, kTexture);
         mapbuild::AddQuad(set, {30, 30, 0}, {70, 70, 0}, {70, 70, 40}, {30, 30, 40}, kTexture);
         mapbuild::AddQuad(set, {70, 30, 0}, {30, 70, 0}, {30, 70, 40}, {70, 30, 40}, kTexture);
         mapbuild::AddQuad(set, {40, 40, 40}, {60, 40, 40}, {60, 60, 40}, {40, 60, 40}, kTexture);
         AddPointLights(map, {{0, 0, 80}, {50, 50, 60}, {-60, 60, 35}, {60, -60, 20}});
       }},
      {"occluders exactly at lumels",
       [](mapbuild::Map& map) {
         PolygonSet& set = map.areas.emplace_back().ownSet;
         AddFloor(set);
         // Corners, edges and planes through lumel positions of the floor.
         mapbuild::AddQuad(set, {10, 10, 0}, {30, 10, 0}, {30, 30, 20}, {10, 30, 20}, kTexture);
         mapbuild::AddQuad(set, {-30, 0, 0}, {-30, 40, 0}, {-30, 40, 30}, {-30, 0, 30}, kTexture);
         mapbuild::AddQuad(set, {-60, -60, 0}, {-40, -60, 0}, {-40, -40, 0}, {-60, -40, 0},
                           kTexture);
         mapbuild::AddTriangle(set, {50, -50, 10}, {70, -50, 10}, {50, -30, 10}, kTexture);
         mapbuild::AddTriangle(set, {0, -80, 0}, {20, -80, 20}, {0, -60, 20}, kTexture);
         AddPointLights(map, {{0, 0, 40}, {20, 20, 40}, {-30, 20, 60}, {60, -40, 20}});
       }},
      {"lights in the planes of patches",
       [](mapbuild::Map& map) {
         PolygonSet& set = map.areas.emplace_back().ownSet;
         AddFloor(set);
         mapbuild::AddBox(set, {-20, -20, 0}, {20, 20, 40}, 20, kTexture);
         mapbuild::AddQuad(set, {50, -50, 20}, {90, -50, 20}, {90, -10, 20}, {50, -10, 20},
                           kTexture);
         // On the floor, on the box's top, on a side's plane beside the box, on an edge
         // and a corner of the box, and in the plane of the raised quad.
         AddPointLights(map, {{60, 60, 0},
                              {0, 0, 40},
                              {20, 70, 25},
                              {20, 0, 40},
                              {-20, -20, 40},
                              {30, -30, 20},
                              {70, -30, 20}});
         MapLight directed = mapbuild::DirectedLight({-60, 0, 40}, {1, 0, 0}, {1, 1, 1}, 4);
         map.lights.push_back(directed);
       }},
      {"degenerate faces",
       [](mapbuild::Map& map) {
         constexpr float kInf = std::numeric_limits<float>::infinity();
         constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
         PolygonSet& set = map.areas.emplace_back().ownSet;
         AddFloor(set);
         // First corners on one line, a corner given twice, a twisted and a crossed
         // quad, a sliver, a face far too large, too many corners, a texture beyond
         // the table, corners that are not finite.
         mapbuild::AddQuad(set, {-50, -50, 20}, {-40, -50, 20}, {-30, -50, 20}, {-40, -30, 20},
                           kTexture);
         std::uint16_t a = mapbuild::AddVertex(set, {10, 10, 25});
         std::uint16_t b = mapbuild::AddVertex(set, {30, 10, 25});
         std::uint16_t c = mapbuild::AddVertex(set, {30, 30, 25});
         mapbuild::AddFace(set, {a, a, b, c}, kTexture);
         mapbuild::AddFace(set, {a, b, b, c}, kTexture);
         mapbuild::AddQuad(set, {-20, 30, 10}, {20, 30, 30}, {20, 60, 10}, {-20, 60, 30}, kTexture);
         mapbuild::AddQuad(set, {40, 40, 15}, {60, 60, 15}, {60, 40, 15}, {40, 60, 15}, kTexture);
         mapbuild::AddQuad(set, {-60, 20, 5}, {60, 20, 5}, {60, 20.001f, 5}, {-60, 20.001f, 5},
                           kTexture);
         mapbuild::AddQuad(set, {-3000, -3000, 60}, {3000, -3000, 60}, {3000, 3000, 62},
                           {-3000, 3000, 62}, kTexture);
         mapbuild::AddFace(set, {a, b, c, a, b}, kTexture);
         mapbuild::AddQuad(set, {-80, 60, 10}, {-60, 60, 10}, {-60, 80, 10}, {-80, 80, 10}, 400);
         mapbuild::AddQuad(set, {70, -70, 10}, {kNaN, -70, 10}, {90, -50, 10}, {70, -50, 10},
                           kTexture);
         mapbuild::AddQuad(set, {-70, -90, 10}, {-50, -90, kInf}, {-50, -70, 10}, {-70, -70, 10},
                           kTexture);
         AddPointLights(map, {{0, 0, 50}, {20, 20, 25}, {-40, -50, 20}, {0, 0, 61}});
       }},
      {"lights at and near the planes of far, long thin and huge patches", AddPlaneSweep},
      {"rooms of the benchmarks", [](mapbuild::Map& map) { map = mapbuild::RoomsMap(2, 3); }},
  };
}

// Writes the map of hard and the demo texture colours into scratch.
void WriteHardMap(const HardMap& hard, const ScratchDir& scratch, fs::path& source,
                  fs::path& colours) {
  mapbuild::Map map;
  hard.build(map);
  source = scratch.path() / "map01.mp1";
  colours = scratch.path() / "radhelp.rad";
  ASSERT_TRUE(mapbuild::WriteMapFile(map, source.string()).ok());
  std::vector<float> table = mapbuild::DemoTextureColours();
  std::vector<std::uint8_t> colourBytes(table.size() * sizeof(float));
  std::memcpy(colourBytes.data(), table.data(), colourBytes.size());
  ASSERT_TRUE(mapbuild::WriteBytes(colourBytes, colours.string()).ok());
}

TEST(ShadowPaths, HardMapsBakeToTheSameBytesThroughTheTreeAndThePlainSearch) {
  // One thread, every count up to the processors this test may use, and more threads
  // than those.
  const int mostThreads = std::max(common::UsableProcessorCount(), 2) + 1;
  for (const HardMap& hard : HardMaps()) {
    SCOPED_TRACE(hard.name);
    ScratchDir scratch;
    fs::path source;
    fs::path colours;
    ASSERT_NO_FATAL_FAILURE(WriteHardMap(hard, scratch, source, colours));

    const fs::path tree = scratch.path() / "tree.mp1";
    const fs::path plain = scratch.path() / "plain.mp1";
    const fs::path unshadowed = scratch.path() / "unshadowed.mp1";
    BakeFile(source, colours, plain, Shadows::kEveryPatch);
    BakeFile(source, colours, unshadowed, Shadows::kNone);
    const std::vector<std::uint8_t> plainBytes = ReadBytes(plain);
    // The occluders do cast shadows, so a search that missed them would show.
    EXPECT_FALSE(plainBytes == ReadBytes(unshadowed));
    for (int threads = 1; threads <= mostThreads; ++threads) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      SetParallelThreads(threads);
      BakeFile(source, colours, tree, Shadows::kTree);
      EXPECT_TRUE(ReadBytes(tree) == plainBytes);
    }
    SetParallelThreads(0);
  }
}

// --extra K: the sub-samples of a lumel share its leaf's gathering and the last
// blockers, and must still find what the plain search finds, sample by sample.
TEST(ShadowPaths, SubSamplesBakeToTheSameBytesThroughTheTreeAndThePlainSearch) {
  const int mostThreads = std::max(common::UsableProcessorCount(), 2) + 1;
  for (const HardMap& hard : HardMaps()) {
    SCOPED_TRACE(hard.name);
    ScratchDir scratch;
    fs::path source;
    fs::path colours;
    ASSERT_NO_FATAL_FAILURE(WriteHardMap(hard, scratch, source, colours));
    const fs::path tree = scratch.path() / "tree.mp1";
    const fs::path plain = scratch.path() / "plain.mp1";
    BakeFile(source, colours, plain, Shadows::kEveryPatch);
    const std::vector<std::uint8_t> oneSample = ReadBytes(plain);
    for (int extra : {1, 2, 4}) {
      SCOPED_TRACE("--extra " + std::to_string(extra));
      BakeFile(source, colours, plain, Shadows::kEveryPatch, extra);
      const std::vector<std::uint8_t> plainBytes = ReadBytes(plain);
      EXPECT_FALSE(plainBytes == oneSample);  // the sub-samples are taken
      for (int threads : {1, mostThreads}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        SetParallelThreads(threads);
        BakeFile(source, colours, tree, Shadows::kTree, extra);
        EXPECT_TRUE(ReadBytes(tree) == plainBytes);
      }
      SetParallelThreads(0);
    }
  }
}

}  // namespace
