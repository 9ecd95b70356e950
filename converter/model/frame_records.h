#pragma once

// Frame records: one frame's faces and vertices, placed in scene space and
// written as the model file's records.

#include <cstdint>

#include "common/console.h"

namespace common {
class AtomicFile;
}  // namespace common

namespace converter {

struct SceneObject;
struct SceneStore;

// The faces of one object as ModelFace records of the frame being written: corners
// shifted by vertexBase, the transparency of each face's material.
void WriteFaceRecords(const SceneStore& store, const SceneObject& object, std::uint32_t vertexBase,
                      std::int16_t frame, common::Console& console, common::AtomicFile& file);

// Places one object's vertices in scene space (a static scene: where the file
// stores them); with a file, also centres, scales and writes them.
void PlaceVertices(SceneObject& object, bool staticScene, const float centre[3],
                   const float scale[3], common::AtomicFile* file);

}  // namespace converter
