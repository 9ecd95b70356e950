/*
 * Checks MeasureModel on small scenes built in memory: the bounds over the measured frames, the
 * original size, the centre and the new size. Each test adds meshes and nodes to a SceneFixture,
 * calls Finish and only then measures, because the store's tracks hold no keys before Finish. The
 * second argument of MeasureModel is the number of frames, counted from 0.
 */
#include <gtest/gtest.h>

#include "converter/model/model_builder.h"
#include "tests/converter/model/scene_fixture.h"

using namespace converter;

namespace {

TEST(MeasureModelTest, LargestExtentIsBroughtIntoOneHundredToTwoHundred) {
  struct Case {
    P3 extent;
    float newSize[3];
  };
  // Each expected size is the extent times one power of two shared by the three axes: 30 doubles
  // twice to 120, 1000 halves three times to 125. Both ends of the range stay as they are, as 100
  // and 200 show.
  const Case cases[] = {
      {{30, 10, 15}, {120, 40, 60}},    {{1000, 500, 250}, {125, 62.5f, 31.25f}},
      {{250, 1, 1}, {125, 0.5f, 0.5f}}, {{1, 200.5, 1}, {0.5f, 100.25f, 0.5f}},
      {{100, 50, 100}, {100, 50, 100}}, {{20, 40, 200}, {20, 40, 200}},
      {{0.75, 0.25, 0}, {192, 64, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newSize[0]);
    SceneFixture scene;
    scene.AddObjectNode(
        scene.AddBox("Box", {-5, 2, 1}, {c.extent.x - 5, c.extent.y + 2, c.extent.z + 1}));
    scene.Finish();
    const ModelMeasure m = MeasureModel(scene.builder(), 1);
    EXPECT_TRUE(MeasureHasExtent(m));
    const double extent[3] = {c.extent.x, c.extent.y, c.extent.z};
    const float low[3] = {-5, 2, 1};
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(m.boundsMin[axis], low[axis]);
      EXPECT_FLOAT_EQ(m.originalSize[axis], static_cast<float>(extent[axis]));
      EXPECT_FLOAT_EQ(m.centre[axis], static_cast<float>(low[axis] + extent[axis] / 2));
      EXPECT_FLOAT_EQ(m.newSize[axis], c.newSize[axis]);
    }
  }
}

TEST(MeasureModelTest, EveryFrameCoversTheWholePath) {
  SceneFixture scene;
  const int box = scene.AddBox("Box", {0, 0, 0}, {1, 1, 1});
  const int node = scene.AddObjectNode(box);
  // Without the drop the node would have two position keys at frame 0, one of them from
  // AddObjectNode.
  scene.DropPosition(node).Position(node, 0, {0, 0, 0}).Position(node, 9, {9, 0, -4});
  scene.Finish();
  const ModelMeasure one = MeasureModel(scene.builder(), 1);
  EXPECT_EQ(one.boundsMax[0], 1.0f);
  EXPECT_EQ(one.boundsMin[2], 0.0f);
  // Ten frames reach frame 9, where the box spans 9 to 10 on X and -4 to -3 on Z.
  const ModelMeasure every = MeasureModel(scene.builder(), 10);
  EXPECT_FLOAT_EQ(every.boundsMax[0], 10.0f);
  EXPECT_FLOAT_EQ(every.boundsMin[2], -4.0f);
  EXPECT_FLOAT_EQ(every.originalSize[0], 10.0f);
}

TEST(MeasureModelTest, NothingToMeasureEndsWithoutASize) {
  SceneFixture scene;
  const int hidden = scene.AddBox("Hidden", {0, 0, 0}, {5, 5, 5});
  const int point = scene.AddMesh("Point", {{3, 4, 5}, {3, 4, 5}}, {});
  const int hiddenNode = scene.AddObjectNode(hidden);
  const int pointNode = scene.AddObjectNode(point);
  // A second hide key shows the node again at frame 2; the box, with one key, stays hidden.
  scene.Hide(hiddenNode, 0).Hide(pointNode, 0).Hide(pointNode, 2);
  scene.Finish();

  // Frames 0 and 1: no vertex shown at all.
  const ModelMeasure none = MeasureModel(scene.builder(), 2);
  EXPECT_FALSE(MeasureHasExtent(none));
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(none.originalSize[axis], 0.0f);
    EXPECT_EQ(none.newSize[axis], 0.0f);
  }
  // From frame 2 on, every vertex shown lies in one point.
  const ModelMeasure point3 = MeasureModel(scene.builder(), 3);
  EXPECT_FALSE(MeasureHasExtent(point3));
  EXPECT_EQ(point3.centre[1], 4.0f);
  EXPECT_EQ(point3.newSize[0], 0.0f);
}

TEST(MeasureModelTest, BoundsStartFromTheirFixedValues) {
  // X and Y start at +-1e7, Z at +-1e8: a model lying wholly beyond 1e7 on X keeps
  // the starting minimum there, while on Z its own minimum replaces the start.
  SceneFixture scene;
  // Floats near 2.0e7 are 2 apart, so adding 8 is exact and EXPECT_EQ can compare the bounds.
  scene.AddObjectNode(scene.AddBox("Far", {2.0e7, 0, 2.0e7}, {2.0e7 + 8, 1, 2.0e7 + 8}));
  scene.Finish();
  const ModelMeasure m = MeasureModel(scene.builder(), 1);
  EXPECT_EQ(m.boundsMin[0], 1.0e7f);
  EXPECT_EQ(m.boundsMin[2], 2.0e7f);
  EXPECT_EQ(m.boundsMax[2], 2.0e7f + 8);
}

}  // namespace
