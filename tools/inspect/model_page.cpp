// A model file as a 3D page: every frame's vertices and triangles, and the header's
// size and bounding box.
#include "tools/inspect/html_page.h"
#include "tools/inspect/model_inspect.h"

using common::ModelFace;

namespace inspect {

// Packs a model into binary page data and a JSON description and has AssemblePage join them. The
// data is a sequence without markers: the frame count, nine floats of size and bounds, a vertex
// and index count per frame, then each frame's positions and indices. The code that reads it must
// follow the same order.
std::string ModelPage(const ModelFileData& model) {
  const ModelFileHeader& h = model.header;
  PageData data;
  data.U32(static_cast<std::uint32_t>(model.frames.size()));
  data.F32s(h.size, 3);
  data.F32s(h.boundsMin, 3);
  data.F32s(h.boundsMax, 3);
  std::vector<std::vector<std::uint32_t>> triangles(model.frames.size());
  for (std::size_t f = 0; f < model.frames.size(); ++f) {
    // A fan from corner 0 for each face; the reader checked every corner.
    for (const ModelFace& face : model.frames[f].faces) {
      // Four corners give the triangles 0,1,2 and 0,2,3; a face with fewer than three corners
      // gives none.
      for (int t = 1; t + 1 < face.cornerCount; ++t) {
        triangles[f].insert(triangles[f].end(),
                            {face.corners[0], face.corners[t], face.corners[t + 1]});
      }
    }
    data.U32(static_cast<std::uint32_t>(model.frames[f].vertices.size()));
    // This is the number of indices, not of triangles: one four-cornered face counts 6.
    data.U32(static_cast<std::uint32_t>(triangles[f].size()));
  }
  // A second loop, because the counts of all frames come before the first frame's vertices.
  for (std::size_t f = 0; f < model.frames.size(); ++f) {
    for (const common::ModelVertex& vertex : model.frames[f].vertices) {
      data.F32s(vertex.position, 3);
    }
    data.U32s(triangles[f]);
  }

  // An unknown kind gives null, and the folder is then shown as "?".
  const ModelKind* kind = FindModelKind(h.modelKind);
  const std::string name = ModelName(h);
  const std::string info =
      "{\"name\":" + JsonString(name) + ",\"kind\":" + std::to_string(h.modelKind) +
      ",\"folder\":" + JsonString(kind != nullptr ? kind->folderName : "?") + ",\"cells\":[" +
      std::to_string(h.cellsX) + "," + std::to_string(h.cellsY) + "," + std::to_string(h.cellsZ) +
      "],\"objects\":" + std::to_string(h.objectCount) +
      ",\"coverWithBoundingBox\":" + (h.coverWithBoundingBox != 0 ? "true" : "false") + "}";
  return AssemblePage(PageKind::Model, name + ".mod", info, data);
}

}  // namespace inspect
