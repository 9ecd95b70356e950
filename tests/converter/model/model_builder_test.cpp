#include "converter/model/model_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/converter/model/scene_fixture.h"

using namespace common;
using namespace converter;

namespace {

void ExpectNear(P3 actual, P3 expected, double tolerance = 1e-5) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class ModelBuilderTest : public ::testing::Test {
 protected:
  // Builds the scene at frame, counting only; its totals go to totals.
  void CountAt(float frame) {
    const std::optional<FrameTotals> built =
        BuildFrame(scene.builder(), frame, BuildMode::Count, nullptr, nullptr, nullptr);
    ASSERT_TRUE(built.has_value()) << frame;
    totals = *built;
  }

  SceneFixture scene;
  FrameTotals totals;
};

TEST_F(ModelBuilderTest, StaticSceneHasTheSameGeometryAtEveryFrame) {
  const int box = scene.AddBox("Box", {0, 0, 0}, {2, 4, 6});
  // No rotation keys: the node keeps its axes.
  const int node = scene.AddObjectNode(box, {10, 20, 30});
  scene.DropScale(node).Scale(node, 0, {2, 1, 0.5});
  scene.Finish();

  CountAt(0);
  EXPECT_EQ(totals.faceTotal, 12u);
  EXPECT_EQ(totals.vertexTotal, 8u);
  ExpectNear(scene.World(box, 7), {14, 24, 33});
  std::vector<P3> first;
  for (int v = 0; v < 8; ++v) first.push_back(scene.World(box, v));

  CountAt(17);
  for (int v = 0; v < 8; ++v) {
    const P3 w = scene.World(box, v);
    EXPECT_EQ(w.x, first[v].x);
    EXPECT_EQ(w.y, first[v].y);
    EXPECT_EQ(w.z, first[v].z);
  }
}

TEST_F(ModelBuilderTest, HideKeysToggleTheObjectOutAndBackIn) {
  const int box = scene.AddBox("Box", {0, 0, 0}, {1, 1, 1});
  const int quad = scene.AddQuad("Quad", {0, 0, 0});
  const int boxNode = scene.AddObjectNode(box);
  scene.AddObjectNode(quad);
  scene.Hide(boxNode, 10).Hide(boxNode, 20);
  scene.Finish();

  struct Case {
    float frame;
    bool boxShown;
  };
  for (const Case& c : {Case{0, true}, Case{9, true}, Case{10, false}, Case{15, false},
                        Case{19, false}, Case{20, true}, Case{25, true}}) {
    SCOPED_TRACE(c.frame);
    CountAt(c.frame);
    EXPECT_EQ(totals.faceTotal, c.boxShown ? 16u : 4u);
    EXPECT_EQ(totals.vertexTotal, c.boxShown ? 12u : 4u);
    EXPECT_EQ(scene.Object(box).hidden, c.boxShown ? 0 : 1);
  }
}

TEST_F(ModelBuilderTest, ChildFollowsItsRotatedParentWhileCamerasStayUnchained) {
  const int parentMesh = scene.AddQuad("Parent", {0, 0, 0});
  const int childMesh = scene.AddQuad("Child", {0, 0, 0});
  const int cameraChildMesh = scene.AddQuad("OnCamera", {0, 0, 0});
  const int parent = scene.AddObjectNode(parentMesh, {10, 0, 0});
  scene.Rotation(parent, 0, std::numbers::pi_v<float> / 2, 0, 1, 0);
  scene.AddObjectNode(childMesh, {5, 0, 0}, static_cast<std::uint16_t>(parent));
  const int camera = scene.AddNode(kNodeCamera, -1, static_cast<std::uint16_t>(parent));
  const int target = scene.AddNode(kNodeCameraTarget, -1, static_cast<std::uint16_t>(parent));
  scene.AddObjectNode(cameraChildMesh, {0, 3, 0}, static_cast<std::uint16_t>(camera));
  scene.Finish();

  CountAt(0);
  // A quarter turn about Y takes X to -Z: the child's (5, 0, 0) lands at (0, 0, -5).
  ExpectNear(scene.World(childMesh, 0), {10, 0, -5});
  ExpectNear(scene.World(childMesh, 1), {10, 0, -6});
  ExpectNear(scene.World(childMesh, 3), {11, 0, -5});
  // The camera and its target keep their own (identity) pose, and so the object
  // hanging from the camera stands where its own keys put it.
  for (int node : {camera, target}) {
    const Matrix3x4& m = scene.store.trackNodes[node].transform;
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 4; ++col) EXPECT_EQ(m.m[row][col], row == col ? 1.0f : 0.0f);
    }
  }
  ExpectNear(scene.World(cameraChildMesh, 1), {1, 3, 0});
}

TEST_F(ModelBuilderTest, NodeScalesBeforeItRotatesAndMoves) {
  // Scale (2, 1, 3), a quarter turn about Y (X to -Z, Z to X), then a move by
  // (10, 20, 30). Scaling after the turn would put (1, 0, 0) at (10, 20, 27) and
  // (0, 0, 1) at (12, 20, 30).
  const int mesh = scene.AddQuad("Quad", {0, 0, 0});
  const int node = scene.AddObjectNode(mesh, {10, 20, 30});
  scene.DropScale(node).Scale(node, 0, {2, 1, 3});
  scene.Rotation(node, 0, std::numbers::pi_v<float> / 2, 0, 1, 0);
  scene.Finish();
  CountAt(0);
  ExpectNear(scene.World(mesh, 0), {10, 20, 30});
  ExpectNear(scene.World(mesh, 1), {10, 20, 28});  // (1, 0, 0) -> (2, 0, 0) -> (0, 0, -2)
  ExpectNear(scene.World(mesh, 2), {10, 21, 30});  // (0, 1, 0) stays on Y
  ExpectNear(scene.World(mesh, 3), {13, 20, 30});  // (0, 0, 1) -> (0, 0, 3) -> (3, 0, 0)
}

TEST_F(ModelBuilderTest, ParentLaterInTheTableLendsThePoseOfThePreviousBuild) {
  // Node 0 hangs from node 1, which is posed after it: the child is chained to the
  // transform node 1 was left with by the build before.
  const int childMesh = scene.AddQuad("Child", {0, 0, 0});
  const int parentMesh = scene.AddQuad("Parent", {0, 0, 0});
  scene.AddObjectNode(childMesh, {5, 0, 0}, 1);
  const int parent = scene.AddObjectNode(parentMesh);
  scene.DropPosition(parent).Position(parent, 0, {0, 0, 0}).Position(parent, 10, {100, 0, 0});
  scene.Frames(11).Finish();

  struct Step {
    float frame;
    double parentX;  // where the parent is at this frame
    double childX;   // where the child is: 5 past the parent of the previous build
  };
  CountAt(0);
  for (const Step& s :
       {Step{10, 100, 5}, Step{10, 100, 105}, Step{0, 0, 105}, Step{5, 50, 5}, Step{5, 50, 55}}) {
    SCOPED_TRACE(s.frame);
    CountAt(s.frame);
    ExpectNear(scene.World(parentMesh, 0), {s.parentX, 0, 0});
    ExpectNear(scene.World(childMesh, 0), {s.childX, 0, 0});
  }
}

TEST_F(ModelBuilderTest, ChainThroughALightFollowsItsParentWithoutDrift) {
  // A light has no pose of its own: an object hanging from it follows the light's
  // parent, and repeated builds of one frame give the same place.
  const int carrierMesh = scene.AddQuad("Carrier", {0, 0, 0});
  const int lit = scene.AddQuad("Lit", {1, 2, 3});
  const int carrier = scene.AddObjectNode(carrierMesh);
  scene.DropPosition(carrier).Position(carrier, 0, {0, 0, 0}).Position(carrier, 10, {0, 0, 50});
  const int light = scene.AddNode(kNodeOmniLight, -1, static_cast<std::uint16_t>(carrier));
  scene.AddObjectNode(lit, {0, 0, 0}, static_cast<std::uint16_t>(light));
  scene.Frames(11).Finish();
  for (float frame : {0.0f, 10.0f, 10.0f, 5.0f, 5.0f, 0.0f}) {
    SCOPED_TRACE(frame);
    CountAt(frame);
    ExpectNear(scene.World(lit, 0), {1, 2, 3 + 5.0 * frame});
  }
}

TEST_F(ModelBuilderTest, ObjectThatNoNodeDrivesKeepsItsCreatedTransform) {
  // Objects start with an all-zero transform: without a node they stay in the
  // origin, output, at every build.
  const int driven = scene.AddQuad("Driven", {1, 0, 0});
  const int loose = scene.AddQuad("Loose", {-4, 2, 1});
  scene.AddObjectNode(driven, {0, 0, 0});
  scene.Finish();
  for (float frame : {0.0f, 1.0f}) {
    CountAt(frame);
    for (int v = 0; v < 4; ++v) ExpectNear(scene.World(loose, v), {0, 0, 0});
    ExpectNear(scene.World(driven, 0), {1, 0, 0});
    EXPECT_EQ(totals.vertexTotal, 8u);
  }
}

TEST_F(ModelBuilderTest, OutOfRangeParentAndObjectIndexesAreIgnored) {
  const int box = scene.AddBox("Box", {0, 0, 0}, {1, 1, 1});
  scene.AddObjectNode(box, {5, 0, 0}, 7);  // parent 7 of 2 nodes: no parent
  const int stray = scene.AddObjectNode(0, {100, 0, 0});
  scene.store.trackNodes[stray].object = 3;  // no such object: drives nothing
  scene.Hide(stray, 0);
  scene.Finish();
  CountAt(0);
  ExpectNear(scene.World(box, 0), {5, 0, 0});
  EXPECT_EQ(totals.vertexTotal, 8u);
}

TEST_F(ModelBuilderTest, NodeWithoutPositionOrScaleKeysFailsTheTrackCheckNamingIt) {
  struct Case {
    bool dropPosition;
    const char* track;
  };
  for (const Case& c : {Case{true, "position"}, Case{false, "scale"}}) {
    SCOPED_TRACE(c.track);
    SceneFixture local;
    local.AddNode(kNodeCamera, -1);  // not posed from tracks: never asked
    const int box = local.AddBox("Crate", {0, 0, 0}, {1, 1, 1});
    const int node = local.AddObjectNode(box);
    if (c.dropPosition) {
      local.DropPosition(node);
    } else {
      local.DropScale(node);
    }
    local.Finish();
    const Status tracks = CheckSceneTracks(local.store);
    ASSERT_FALSE(tracks.ok());
    EXPECT_NE(tracks.message().find("object node 1 (Crate)"), std::string::npos)
        << tracks.message();
    EXPECT_NE(tracks.message().find(c.track), std::string::npos) << tracks.message();
  }
}

class MorphTest : public ModelBuilderTest {
 protected:
  // Targets: boxes to 1 and to 3; the base, a box to 2, morphs from the first to the
  // second between frames 0 and 10.
  void SetUp() override {
    small = scene.AddBox("Small", {0, 0, 0}, {1, 1, 1});
    large = scene.AddBox("Large", {0, 0, 0}, {3, 3, 3});
    base = scene.AddBox("Base", {0, 0, 0}, {2, 2, 2});
    scene.Object(base).morphRole = kMorphBase;
    node = scene.AddObjectNode(base);
  }
  P3 Corner() const { return scene.Morphed(base, 7); }

  int small = 0, large = 0, base = 0, node = 0;
};

TEST_F(MorphTest, BaseBlendsItsTargetsAndHoldsTheLastOne) {
  scene.Morph(node, 0, static_cast<std::uint16_t>(small))
      .Morph(node, 10, static_cast<std::uint16_t>(large));
  scene.Finish();
  struct Case {
    float frame;
    double corner;
  };
  for (const Case& c : {Case{0, 1}, Case{5, 2}, Case{7.5f, 2.5}, Case{10, 3}, Case{30, 3}}) {
    SCOPED_TRACE(c.frame);
    CountAt(c.frame);
    ExpectNear(Corner(), {c.corner, c.corner, c.corner});
    ExpectNear(scene.World(base, 7), {c.corner, c.corner, c.corner});
    // The targets lend their shapes and are never output.
    EXPECT_EQ(totals.vertexTotal, 8u);
  }
}

TEST_F(MorphTest, MissingTargetsAndVerticesFallBackOnTheBase) {
  const int quad = scene.AddQuad("Thin", {0, 0, 0});
  scene.Morph(node, 0, kNoObject).Morph(node, 10, static_cast<std::uint16_t>(quad));
  scene.Finish();
  CountAt(5);
  // Vertex 1: halfway from the base's (2, 0, 0) to the quad's (1, 0, 0).
  ExpectNear(scene.Morphed(base, 1), {1.5, 0, 0});
  // Vertex 7: the quad has no vertex 7, so both ends are the base's own.
  ExpectNear(Corner(), {2, 2, 2});
}

TEST_F(MorphTest, SingleKeyHoldsItsTarget) {
  scene.Morph(node, 4, static_cast<std::uint16_t>(large));
  scene.Finish();
  for (float frame : {0.0f, 4.0f, 9.0f}) {
    CountAt(frame);
    ExpectNear(Corner(), {3, 3, 3});
  }
}

TEST_F(MorphTest, TwoKeysOnOneFrameDoNotDivideByZero) {
  scene.Morph(node, 5, static_cast<std::uint16_t>(small))
      .Morph(node, 5, static_cast<std::uint16_t>(large));
  scene.Finish();
  for (float frame : {0.0f, 5.0f, 6.0f}) {
    CountAt(frame);
    ExpectNear(Corner(), {3, 3, 3});
  }
}

TEST_F(ModelBuilderTest, FramesOutsideTheModelRangeBuildNothing) {
  scene.AddObjectNode(scene.AddQuad("Quad", {0, 0, 0}));
  scene.Finish();
  for (float frame : {-1.0f, 65536.0f, INFINITY, NAN}) {
    EXPECT_FALSE(BuildFrame(scene.builder(), frame, BuildMode::Count, nullptr, nullptr, nullptr))
        << frame;
  }
  CountAt(65535);
  EXPECT_EQ(totals.vertexTotal, 4u);
}

}  // namespace
