// Frame records: one frame's faces and vertices, placed in scene space and
// written as the model file's records.
#include "converter/model/frame_records.h"

#include <algorithm>
#include <vector>

#include "common/engine_records.h"
#include "common/host_file.h"
#include "converter/reader/scene_store.h"

using common::AtomicFile;
using common::Console;
using common::ModelFace;
using common::ModelVertex;

namespace converter {

namespace {

// Every written face gets this value; the flags read from the scene are not kept.
constexpr std::uint16_t kFaceFlags = 48;

}  // namespace

// Each face is copied before it is changed, so the scene's own faces keep their object-relative
// corners and the same object can be written again for the next frame with another vertexBase.
void WriteFaceRecords(const SceneStore& store, const SceneObject& object, std::uint32_t vertexBase,
                      std::int16_t frame, Console& console, AtomicFile& file) {
  std::vector<ModelFace> records(object.faceCount);
  for (std::uint32_t f = 0; f < object.faceCount; ++f) {
    ModelFace face = object.faces[f];
    const std::int16_t material = object.faceMaterials[f];
    face.transparency = 0;  // no material: the transparency every material starts with
    // A material of -1, or one at or past materialCount, fails this test and the face keeps
    // transparency 0.
    if (material >= 0 && material < store.materialCount) {
      face.transparency = store.materials[static_cast<std::size_t>(material)].transparency;
    }
    for (auto& corner : face.lightmapCoords) corner[0] = corner[1] = 0.0f;
    // The builder's one report of a face that is not a triangle, as it has always
    // printed it: kept on purpose.
    if (face.cornerCount != 3) console.Write("lofasz\n");
    face.cornerCount = 3;
    face.flags = kFaceFlags;
    face.frame = frame;
    face.textureNumber = -1;
    face.lightmapPage = -1;
    for (int k = 0; k < 3; ++k) {
      // With vertexBase 8, corners 0, 1, 2 become 8, 9, 10. The sum fits 16 bits only while the
      // frame has at most kMaxFrameVertices vertices, which WriteModelFile checks before it writes
      // the frame.
      face.corners[k] = static_cast<std::uint16_t>(face.corners[k] + vertexBase);
    }
    records[f] = face;
  }
  file.Write(records.data(), records.size() * sizeof(ModelFace));
}

void PlaceVertices(SceneObject& object, bool staticScene, const float centre[3],
                   const float scale[3], AtomicFile* file) {
  const auto count = static_cast<std::size_t>(object.vertexCount);
  const bool morphed = object.morphRole != kMorphOrdinary;
  const float(*m)[4] = object.transform.m;
  std::vector<ModelVertex> records(file != nullptr ? count : 0);
  for (std::size_t v = 0; v < count; ++v) {
    SceneVertex& vertex = object.vertices[v];
    if (staticScene) {
      std::copy_n(vertex.stored, 3, vertex.world);
    } else {
      // Only objects with a morph role have their morphed positions filled in, so an ordinary
      // object must be read from local.
      const double* source = morphed ? vertex.morphed : vertex.local;
      for (int row = 0; row < 3; ++row) {
        vertex.world[row] = double{m[row][0]} * source[0] + double{m[row][1]} * source[1] +
                            double{m[row][2]} * source[2] + double{m[row][3]};
      }
    }
    // Without a file the world position stays in scene units, and centre and scale are not read,
    // so a counting build may pass null for both.
    if (file == nullptr) continue;
    ModelVertex out{};
    for (int axis = 0; axis < 3; ++axis) {
      // This replaces the scene position with the file position: world 13 with centre 10 and scale
      // 2 becomes 6. The next placement starts again from the stored, local or morphed position,
      // so scaling does not add up over frames.
      vertex.world[axis] = (vertex.world[axis] - double{centre[axis]}) * double{scale[axis]};
      out.position[axis] = static_cast<float>(vertex.world[axis]);
    }
    out.u = vertex.u;
    out.v = vertex.v;
    records[v] = out;
  }
  if (file != nullptr) file->Write(records.data(), records.size() * sizeof(ModelVertex));
}

}  // namespace converter
