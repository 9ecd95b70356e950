#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/status.h"
#include "converter/model/frame_poser.h"

namespace common {
class AtomicFile;
}  // namespace common

namespace converter {

struct SceneObject;
struct SceneStore;

// Bounding box, centre, original size and proposed size of the loaded model; each
// item is (X, Y, Z).
struct ModelMeasure {
  float boundsMin[3];
  float boundsMax[3];
  float centre[3];
  float originalSize[3];
  float newSize[3];
};

enum class BuildMode { Count = 0, Write = 1 };

// What a build works on: the loaded scene, how it is built, and the console that
// takes the builder's lines. The conversion that owns the scene makes it.
struct ModelBuilder {
  SceneStore& store;
  common::Console& console;
  // A scene without animation, built as one still frame: every object is output
  // where the file stores it, and no keyframer node is posed. Set per load.
  bool staticScene = false;
  // How an animated frame is posed: null by the keyframer nodes (a .3ds scene),
  // else by this poser (a glTF scene).
  const FramePoser* poser = nullptr;
};

// The faces and vertices of one built frame.
struct FrameTotals {
  std::uint32_t faceTotal = 0;
  std::uint32_t vertexTotal = 0;
};

// A new size is below this many centimetres.
constexpr float kLargestNewSize = 100000.0f;

// Faces address the vertices of their frame with 16-bit indices.
constexpr std::uint32_t kMaxFrameVertices = 65536;
// Frames of one model: a face carries its frame number in 16 bits, and key frames
// are 16-bit too.
constexpr std::uint32_t kMaxModelFrames = 65535;

// Poses, morphs and places the scene at frame (a static scene: every object at
// the place the file stores it) and gives the frame's totals; Count only counts,
// Write also writes the frame block (centre and scale used by Write only). A frame
// outside 0 to kMaxModelFrames builds nothing and gives no totals. Nodes that are
// not object nodes take the identity as their own pose; objects that no node
// drives keep the transform they were created with (all zero); a node without
// rotation keys keeps its axes. Expects a scene that passed CheckSceneTables and
// CheckSceneTracks and CheckFaceCorners.
std::optional<FrameTotals> BuildFrame(const ModelBuilder& builder, float frame, BuildMode mode,
                                      const float centre[3], const float scale[3],
                                      common::AtomicFile* file);

// Measures frames 0 to framesToUse - 1 (at most kMaxModelFrames). With no output
// vertex the whole measure is zero; with no extent (every vertex in one point)
// newSize is zero. Either way MeasureHasExtent is false.
ModelMeasure MeasureModel(const ModelBuilder& builder, std::uint32_t framesToUse);

// Whether a measure has a positive, finite extent that a model file can be scaled to.
bool MeasureHasExtent(const ModelMeasure& measure);

// An object is output at the frame last built when it is not a morph target and
// not hidden; in a static scene every object is.
bool IsOutputObject(const ModelBuilder& builder, const SceneObject& object);

// An object's name; a name that fills its field has no terminator.
std::string ObjectName(const SceneObject& object);

// Checks of a loaded scene, run once after the load; the builder trusts it
// afterwards. The store's tables hold every record their counts promise:
common::Status CheckSceneTables(const SceneStore& store);
// every object node has the position and scale keys its pose is built from (an
// animated scene only):
common::Status CheckSceneTracks(const SceneStore& store);
// every face of every object (morph targets too, which a static scene outputs) uses
// vertices of its own object.
common::Status CheckFaceCorners(const SceneStore& store);

}  // namespace converter
