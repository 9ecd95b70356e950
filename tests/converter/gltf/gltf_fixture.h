/*
 * Carries a test from bytes to posed vertices: WriteBytes puts a file into a scratch folder, Load
 * reads it into the caller's Conversion, and PoseAt poses that scene and copies the result out. A
 * scene must be loaded before PoseAt is called. The returned Frame owns its points, so it stays
 * valid when the same Conversion poses another frame or loads another file.
 */
#pragma once

// What the glTF tests share: the samples' folder, a file written from a builder,
// and a loaded scene's vertices at a frame.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "converter/model/conversion.h"
#include "converter/model/model_builder.h"
#include "converter/reader/scene_store.h"
#include "tests/common/scratch_dir.h"
#include "tools/gltfbuild/gltf_builder.h"

namespace gltftest {

// Gives an empty string when the variable is not set, so a caller can tell that there is no
// samples folder.
inline std::string GltfSamplesDir() {
  const char* source = std::getenv("KS_SOURCE_DIR");
  return source != nullptr ? std::string(source) + "/tests/data/gltf" : std::string();
}

inline std::string WriteBytes(const ScratchDir& dir, const std::string& name,
                              const std::string& bytes) {
  const std::string path = (dir.path() / name).string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // path is returned. Binary mode keeps newline bytes unchanged on Windows.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

inline std::string WriteBytes(const ScratchDir& dir, const std::string& name,
                              const gltfbuild::Bytes& bytes) {
  return WriteBytes(dir, name, std::string(bytes.begin(), bytes.end()));
}

using Point = std::array<double, 3>;

// The frame's faces and its output vertices in scene space, in frame order.
struct Frame {
  std::uint32_t faces = 0;
  std::vector<Point> vertices;
};

inline Frame PoseAt(converter::Conversion& conversion, float frame) {
  Frame result;
  const converter::ModelBuilder builder = conversion.Builder();
  // The counting mode needs no output buffers. It is run for the face total and for the world
  // positions it leaves in the store, which are read below.
  const auto totals =
      converter::BuildFrame(builder, frame, converter::BuildMode::Count, nullptr, nullptr, nullptr);
  // A failed build gives a frame with no faces and no vertices, so callers check the size before
  // indexing.
  if (!totals) return result;
  result.faces = totals->faceTotal;
  const converter::SceneStore& store = conversion.store();
  for (int i = 0; i < store.objectCount; ++i) {
    const converter::SceneObject& object = *store.objects[static_cast<std::size_t>(i)];
    if (!converter::IsOutputObject(builder, object)) continue;
    for (std::int32_t v = 0; v < object.vertexCount; ++v) {
      const double* w = object.vertices[static_cast<std::size_t>(v)].world;
      result.vertices.push_back({w[0], w[1], w[2]});
    }
  }
  return result;
}

// Loads a file that must load, with its frames.
inline std::uint32_t Load(converter::Conversion& conversion, const std::string& path) {
  std::uint32_t frames = 0;
  const common::Status loaded = conversion.LoadScene(path, frames);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return one.
  EXPECT_TRUE(loaded.ok()) << loaded.message();
  return frames;
}

// A macro, so a failure is reported at the line of the calling test. The point is evaluated once,
// which matters when the argument is a call to PoseAt.
#define EXPECT_POINT_NEAR(actual, x, y, z)    \
  do {                                        \
    const auto point_ = (actual);             \
    EXPECT_NEAR(point_[0], (x), 1e-3) << "x"; \
    EXPECT_NEAR(point_[1], (y), 1e-3) << "y"; \
    EXPECT_NEAR(point_[2], (z), 1e-3) << "z"; \
  } while (false)

}  // namespace gltftest
