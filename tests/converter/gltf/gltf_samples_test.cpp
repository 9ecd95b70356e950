// The real glTF samples: frame counts, objects, faces and vertices, and vertices
// at chosen frames worked out by hand from each file's keys.
#include <gtest/gtest.h>

#include "tests/converter/gltf/gltf_fixture.h"

using common::ConsoleBuffer;
using converter::Conversion;
using namespace gltftest;

namespace {

struct SampleCounts {
  const char* file;
  std::uint32_t frames;  // 0: no animation, converted as a static scene
  int objects;
  std::uint32_t faces;
  std::size_t vertices;
};

const SampleCounts kSamples[] = {
    {"AnimatedCube.gltf", 60, 1, 12, 36},       {"AnimatedTriangle.gltf", 30, 1, 1, 3},
    {"Animation_Node_00.gltf", 60, 1, 12, 24},  {"Animation_Node_01.gltf", 120, 1, 12, 24},
    {"Animation_Node_02.gltf", 60, 1, 12, 24},  {"Animation_Node_03.gltf", 120, 1, 12, 24},
    {"Animation_Node_04.gltf", 60, 1, 12, 24},  {"Animation_Node_05.gltf", 120, 1, 12, 24},
    {"BoxAnimated.glb", 111, 2, 62 + 192, 320}, {"RiggedSimple.glb", 62, 1, 188, 96},
    {"SimpleMorph.gltf", 120, 1, 1, 3},         {"SimpleSparseAccessor.gltf", 0, 1, 12, 14},
    {"simple_skin.gltf", 165, 1, 8, 10},
};

struct SampleVertex {
  const char* file;
  float frame;
  std::size_t vertex;
  Point expected;  // model axes, centimetres
};

const SampleVertex kVertices[] = {
    // Rotation keys about Z, 90 degrees apart every 0.25 s: frame 15 is 180 degrees.
    {"AnimatedTriangle.gltf", 0, 1, {100, 0, 0}},
    {"AnimatedTriangle.gltf", 15, 1, {-100, 0, 0}},
    {"AnimatedTriangle.gltf", 15, 2, {0, -100, 0}},
    // A cube of half-size 0.3 m; vertex 0 at z = -0.3 is held at +30. STEP keys of
    // x -0.1, 0, 0.1 at 0, 1, 2 s.
    {"Animation_Node_03.gltf", 0, 0, {-40, -30, 30}},
    {"Animation_Node_03.gltf", 29, 0, {-40, -30, 30}},
    {"Animation_Node_03.gltf", 45, 0, {-30, -30, 30}},
    {"Animation_Node_03.gltf", 75, 0, {-20, -30, 30}},
    // CUBICSPLINE x -0.1 then 0.1 one second apart, zero tangents: at t = 0.2 the
    // Hermite blend is -0.1 * 0.896 + 0.1 * 0.104.
    {"Animation_Node_04.gltf", 6, 0, {-37.92, -30, 30}},
    {"Animation_Node_04.gltf", 15, 0, {-30, -30, 30}},
    // Vertex 2 (0.5, 0.5) with targets (-1, 1) and (1, 1); weights (0, 0), (0, 1),
    // (1, 1) at 0, 1, 2 s.
    {"SimpleMorph.gltf", 0, 2, {50, 50, 0}},
    {"SimpleMorph.gltf", 30, 2, {150, 150, 0}},
    {"SimpleMorph.gltf", 45, 2, {100, 200, 0}},
    {"SimpleMorph.gltf", 60, 2, {50, 250, 0}},
    // Sparse values replace vertices 8, 10 and 12.
    {"SimpleSparseAccessor.gltf", 0, 8, {100, 200, 0}},
    {"SimpleSparseAccessor.gltf", 0, 9, {200, 100, 0}},
    {"SimpleSparseAccessor.gltf", 0, 12, {500, 400, 0}},
    // Both inverse bind matrices translate by (-0.5, -1, 0); joint 1 sits at y = 1
    // and turns 90 degrees about Z at 1 s. Vertex 4 is weighted half and half.
    {"simple_skin.gltf", 0, 8, {-50, 200, 0}},
    {"simple_skin.gltf", 30, 8, {-100, 50, 0}},
    {"simple_skin.gltf", 30, 9, {-100, 150, 0}},
    {"simple_skin.gltf", 30, 4, {-25, 75, 0}},
};

std::uint32_t LoadSample(Conversion& conversion, const std::string& file) {
  std::uint32_t frames = 0;
  const common::Status loaded = conversion.LoadScene(GltfSamplesDir() + "/" + file, frames);
  if (!loaded.ok()) {
    EXPECT_TRUE(conversion.SceneWithoutFrames()) << loaded.message();
    frames = conversion.UseStaticScene();
    return 0;
  }
  return frames;
}

}  // namespace

TEST(GltfSamplesTest, EachSampleGivesItsFramesObjectsFacesAndVertices) {
  for (const SampleCounts& sample : kSamples) {
    SCOPED_TRACE(sample.file);
    ConsoleBuffer console;
    Conversion conversion(console);
    EXPECT_EQ(LoadSample(conversion, sample.file), sample.frames);
    EXPECT_EQ(conversion.store().objectCount, sample.objects);
    const Frame frame = PoseAt(conversion, 0);
    EXPECT_EQ(frame.faces, sample.faces);
    EXPECT_EQ(frame.vertices.size(), sample.vertices);
  }
}

TEST(GltfSamplesTest, VerticesAtChosenFramesAreWhereTheKeysPutThem) {
  for (const SampleVertex& sample : kVertices) {
    SCOPED_TRACE(std::string(sample.file) + " frame " + std::to_string(sample.frame) + " vertex " +
                 std::to_string(sample.vertex));
    ConsoleBuffer console;
    Conversion conversion(console);
    LoadSample(conversion, sample.file);
    const Frame frame = PoseAt(conversion, sample.frame);
    ASSERT_LT(sample.vertex, frame.vertices.size());
    EXPECT_POINT_NEAR(frame.vertices[sample.vertex], sample.expected[0], sample.expected[1],
                      sample.expected[2]);
  }
}

TEST(GltfSamplesTest, FacesKeepTheIndexOrderWithTheirCornersReversed) {
  ConsoleBuffer console;
  Conversion conversion(console);
  LoadSample(conversion, "SimpleSparseAccessor.gltf");
  // The file's first triangles are (0, 8, 7) and (0, 1, 8).
  const converter::SceneObject& object = *conversion.store().objects[0];
  ASSERT_GE(object.faceCount, 2u);
  EXPECT_EQ(object.faces[0].corners[0], 7);
  EXPECT_EQ(object.faces[0].corners[1], 8);
  EXPECT_EQ(object.faces[0].corners[2], 0);
  EXPECT_EQ(object.faces[0].corners[3], 0xFFFF);
  EXPECT_EQ(object.faces[1].corners[0], 8);
  EXPECT_EQ(object.faces[1].corners[2], 0);
  EXPECT_EQ(object.faceMaterials[0], -1);
}
