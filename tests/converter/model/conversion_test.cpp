#include "converter/model/conversion.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/game_paths.h"
#include "converter/model/model_file.h"
#include "tests/converter/model/scene_fixture.h"

namespace {

TEST(ConversionTest, DestinationNameDropsTheFolderAndTheLastFourCharacters) {
  struct Case {
    const char* path;
    const char* name;
  };
  for (const Case& c :
       {Case{"C:\\Game\\(Developer Files)\\Models\\WallModels.mod\\chair.3ds", "chair"},
        Case{"demo/samples/walker.3ds", "walker"}, Case{"x.3DS", "x"},
        Case{"dir\\two.dots.3ds", "two.dots"}, Case{"noext", "n"}}) {
    std::string name;
    ASSERT_TRUE(DestinationNameOf(c.path, name).ok()) << c.path;
    EXPECT_EQ(name, c.name);
  }
  for (const char* path : {".3ds", "C:\\dir\\a.3d", "dir/", ""}) {
    std::string name = "kept";
    const Status s = DestinationNameOf(path, name);
    EXPECT_FALSE(s.ok()) << path;
    EXPECT_EQ(name, "kept");
  }
}

TEST(ConversionTest, KindsGiveTheirFoldersAndFrameDefaults) {
  std::strcpy(gamePaths.firstRoot, "C:\\Game");
  EXPECT_EQ(ModelFolderPath(2), "C:\\Game\\(Developer Files)\\Models\\WallModels.mod");
  EXPECT_EQ(ModelFolderPath(6), "C:\\Game\\(Developer Files)\\Models\\WindowModels.mod");
  EXPECT_EQ(ModelFolderPath(0), "");
  EXPECT_EQ(ModelFolderPath(7), "");
  gamePaths.firstRoot[0] = '\0';

  const std::uint32_t framesForKind[] = {1, 1, 100, 100, 1, 100};
  const std::uint32_t cover[] = {1, 0, 1, 1, 1, 1};
  for (std::uint32_t kind = 1; kind <= 6; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(DefaultFramesToUse(kind, 100), framesForKind[kind - 1]);
    EXPECT_EQ(FindModelKind(kind)->coverWithBoundingBox, cover[kind - 1]);
    EXPECT_EQ(FindModelKind(kind)->kind, kind);
  }
  EXPECT_EQ(FindModelKind(0), nullptr);
  EXPECT_EQ(FindModelKind(7), nullptr);
}

TEST(ConversionTest, MeasureFramesSetsTheFramesToUseWithinBounds) {
  SceneFixture scene;
  scene.AddObjectNode(scene.AddBox("Box", {0, 0, 0}, {30, 10, 15}));
  scene.Frames(40).Finish();
  ModelMeasure measure{};
  EXPECT_FALSE(MeasureFrames(0, measure).ok());
  EXPECT_FALSE(MeasureFrames(kMaxModelFrames + 1, measure).ok());
  EXPECT_EQ(sceneStore.lastFrame, 40u);
  ASSERT_TRUE(MeasureFrames(3, measure).ok());
  EXPECT_EQ(sceneStore.lastFrame, 3u);
  EXPECT_EQ(measure.newSize[0], 120.0f);
}

}  // namespace
