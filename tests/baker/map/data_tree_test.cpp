/*
 * Writes a complete demo data tree into a scratch folder and then reads it back through the
 * baker's own path lookup and map loading, so the writing and reading sides are checked against
 * each other. Configuration has to load first, because the map and colour file paths are resolved
 * from it. A second test checks that a refused folder leaves the disk untouched.
 */
#include "tools/mapbuild/data_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "baker/map/map_data.h"
#include "common/game_paths.h"
#include "tests/common/scratch_dir.h"
#include "tools/mapbuild/map_builder.h"

using namespace common;
using namespace baker;

namespace {

float Distance(const float* a, const float* b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(DataTree, BakerFindsAndReadsTheDemoMapAndColours) {
  ScratchDir dir;
  ASSERT_TRUE(mapbuild::WriteDataTree(dir.pathText()).ok());

  GamePaths paths;
  std::strcpy(paths.exePath, (dir.pathText() + "/solvane").c_str());
  ASSERT_TRUE(paths.LoadConfig().ok());
  EXPECT_EQ(std::string(paths.firstRoot), dir.pathText());
  EXPECT_EQ(std::string(paths.secondRoot), dir.pathText());

  MapData map;
  paths.ResolveMapFile(0);
  map.SetFileName(paths.resolvedPath);
  ASSERT_TRUE(map.Load().ok());
  paths.ResolveDeveloperFile("radhelp.rad");
  map.SetColourFileName(paths.resolvedPath);
  ASSERT_TRUE(map.LoadTextureColours().ok());

  EXPECT_EQ(map.polygonCount, mapbuild::LitFaceCount(mapbuild::DemoMap()));
  EXPECT_GE(map.polygonCount, 2000);
  EXPECT_GE(map.lights.size(), 10u);
  EXPECT_LE(map.lights.size(), 64u);
  // Colours lie flat in the builder, three floats each, so red of colour 2 is element 2 * 3 + 0 =
  // 6.
  EXPECT_EQ(map.textureColours[2][0], mapbuild::DemoTextureColours()[6]);
  // One bit per kind seen. The result must equal 2 + 4 + 8 = 14, so each of the kinds 1, 2 and 3
  // occurs and no other does.
  std::uint32_t kinds = 0;
  for (const MapLight& light : map.lights) kinds |= 1u << light.kindBits;
  EXPECT_EQ(kinds, (1u << 1) | (1u << 2) | (1u << 3));

  // Every lit face is one the baker can lay a grid on: 3 or 4 corners, a known
  // texture, edges of some length that fit a page.
  map.ForEachLitFace([](PolygonSet& set, MapFace& face) {
    ASSERT_TRUE(face.cornerCount == 3 || face.cornerCount == 4);
    ASSERT_TRUE(face.textureNumber >= 0 && face.textureNumber < kTextureColourCount);
    const float* c0 = set.vertices[face.corners[0]].position;
    // These are the two neighbours of corner 0: 1 and 2 in a triangle, 1 and 3 in a quad. The
    // diagonal of a quad is not measured.
    for (int c : {1, face.cornerCount - 1}) {
      float edge = Distance(c0, set.vertices[face.corners[c]].position);
      ASSERT_GT(edge, 1.0f);
      ASSERT_LT(edge, 1000.0f);
    }
  });

  for (int kind = 0; kind < 6; ++kind) {
    auto folder =
        dir.path() / "(Developer Files)" / "Models" / PathPieces[kPieceFirstModelFolder + kind];
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
  }
}

TEST(DataTree, FolderWithWhitespaceIsRefusedAndNothingWritten) {
  ScratchDir dir;
  Status status = mapbuild::WriteDataTree(dir.pathText() + "/my game");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("whitespace"), std::string::npos) << status.message();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
