/*
 * Reads real sample files from a directory named by an environment variable and checks facts known
 * about each: counts of objects, materials and nodes, the last frame and the number of keys. One
 * test walks the directory and applies general consistency checks to each scene; the others look
 * at single files. The files are loaded into memory and go through the same fixture path as scenes
 * built in the tests.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/converter/reader/read_fixture.h"

namespace {

std::string SamplesDir() {
  // The variable may be unset, and a string must not be built from a null pointer, so that case
  // becomes an empty string, which the set-up then rejects.
  const char* dir = std::getenv("KS_SAMPLES_DIR");
  return dir != nullptr ? dir : "";
}

class SamplesTest : public ReaderTest {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on to open files in a
  // missing directory.
  void SetUp() override {
    // The samples lie beside the checkout; without them these tests fail rather
    // than pass unseen.
    ASSERT_TRUE(!SamplesDir().empty() && std::filesystem::is_directory(SamplesDir()))
        << "no samples in \"" << SamplesDir() << "\"";
  }

  std::string ReadSample(const std::string& name) {
    // Binary mode matters: text mode could translate line-end bytes on some platforms and shift
    // the chunk data.
    std::ifstream in(SamplesDir() + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    const chunkbuild::Bytes bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    return Read(bytes);
  }

  int NodesOfKind(std::uint16_t kind) {
    int count = 0;
    for (std::int32_t i = 0; i < store.trackNodeCount; ++i) {
      if (store.trackNodes[static_cast<std::size_t>(i)].kind == kind) ++count;
    }
    return count;
  }

  int TransparentMaterials() {
    int count = 0;
    for (std::int32_t i = 0; i < store.materialCount; ++i) {
      if (store.materials[static_cast<std::size_t>(i)].transparency > 0) ++count;
    }
    return count;
  }

  // Every object node's mesh and every face corner stays inside the scene.
  void ExpectConsistentScene() {
    for (std::int32_t i = 0; i < store.objectCount; ++i) {
      const SceneObject& object = Object(i);
      // The array may be larger than the count because of the spare record, but never smaller.
      // These two checks leave the function at once, so the loop below does not index past the
      // faces.
      ASSERT_GE(object.vertices.size(), static_cast<std::size_t>(object.vertexCount));
      ASSERT_GE(object.faces.size(), object.faceCount);
      for (std::uint32_t f = 0; f < object.faceCount; ++f) {
        // Just three corners are compared; the fourth is a filler of 0xFFFF, not an index.
        for (int c = 0; c < 3; ++c) EXPECT_LT(object.faces[f].corners[c], object.vertexCount);
        EXPECT_EQ(object.faceMaterials[f], -1);
      }
    }
    for (std::int32_t n = 0; n < store.trackNodeCount; ++n) {
      // A node without a mesh has object -1, which passes this signed comparison as intended.
      EXPECT_LT(store.trackNodes[static_cast<std::size_t>(n)].object, store.objectCount);
    }
  }
};

TEST_F(SamplesTest, EverySampleReadsCleanly) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SamplesDir())) {
    std::string extension = entry.path().extension().string();
    // The samples mix .3ds and .3DS, so the extension is compared in lower case. The cast to
    // unsigned char is needed because tolower is undefined for negative values.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".3ds") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++files;
    const std::string out = ReadSample(entry.path().filename().string());
    EXPECT_EQ(out.substr(0, 3), "\n\n\n");
    EXPECT_GT(store.objectCount, 0);
    ExpectConsistentScene();
    store.Release();
  }
  // Guards the loop itself: with no matching file it would check nothing and pass, and a missing
  // or added sample changes the count.
  EXPECT_EQ(files, 6);
}

TEST_F(SamplesTest, BoxesWithTexturedMaterials) {
  const std::string out = ReadSample("test1.3ds");
  EXPECT_EQ(store.objectCount, 9);
  EXPECT_EQ(store.materialCount, 3);
  EXPECT_EQ(store.firstFrame, 0u);
  EXPECT_EQ(store.lastFrame, 100u);
  EXPECT_NE(out.find("        which uses "), std::string::npos);
  // Nine object nodes match the nine objects.
  EXPECT_EQ(NodesOfKind(kNodeObject), 9);
}

TEST_F(SamplesTest, CubesWithOneTransparentMaterial) {
  const std::string out = ReadSample("cubes_with_alpha.3DS");
  EXPECT_EQ(store.objectCount, 5);
  EXPECT_EQ(store.materialCount, 5);
  EXPECT_EQ(TransparentMaterials(), 1);
  EXPECT_NE(out.find("          The transparency is: "), std::string::npos);
  EXPECT_EQ(store.lastFrame, 2u);
}

TEST_F(SamplesTest, AnimatedCameraWithTarget) {
  ReadSample("CameraRollAnimWithChildObject.3ds");
  EXPECT_EQ(NodesOfKind(kNodeCamera), 1);
  EXPECT_EQ(NodesOfKind(kNodeCameraTarget), 1);
  EXPECT_EQ(store.lastFrame, 300u);
  int cameraKeys = 0, targetKeys = 0;
  for (std::int32_t n = 0; n < store.trackNodeCount; ++n) {
    const std::size_t i = static_cast<std::size_t>(n);
    // A later node of the same kind would overwrite the number, which is why the kinds are first
    // checked to occur once each.
    if (store.trackNodes[i].kind == kNodeCamera) cameraKeys = store.positionTracks[i].keyCount;
    if (store.trackNodes[i].kind == kNodeCameraTarget) {
      targetKeys = store.targetTracks[i].keyCount;
      EXPECT_EQ(store.positionTracks[i].keyCount, 0);
    }
  }
  EXPECT_GT(cameraKeys, 0);
  EXPECT_GT(targetKeys, 0);
}

TEST_F(SamplesTest, ClawWithPivotAndThreeRotationKeys) {
  ReadSample("claw.3DS");
  ASSERT_EQ(store.objectCount, 1);
  EXPECT_EQ(store.lastFrame, 83u);
  ASSERT_GE(store.trackNodeCount, 1);
  EXPECT_EQ(store.trackNodes[0].object, 0);
  EXPECT_EQ(store.rotationTracks[0].keyCount, 3);
}

TEST_F(SamplesTest, OldSceneWithLightsAndCamera) {
  const std::string out = ReadSample("FLY.3DS");
  EXPECT_EQ(store.objectCount, 3);
  EXPECT_EQ(store.lastFrame, 600u);
  // Two lights and a camera wrote their block lines and gave their slots back.
  std::size_t lines = 0;
  // Searching again from one past the last match moves the scan forward; starting at the match
  // itself would find it for ever.
  for (std::size_t at = out.find("Reading Object Block("); at != std::string::npos;
       at = out.find("Reading Object Block(", at + 1)) {
    ++lines;
  }
  // Six block lines are three objects kept plus the three blocks that gave their slots back.
  EXPECT_EQ(lines, 6u);
}

}  // namespace
