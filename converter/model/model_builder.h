#pragma once

#include <cstdint>

#include "common/status.h"

class AtomicFile;
struct SceneObject;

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

// The frame being built and the totals of the last Count build. One program-wide
// instance, modelBuilder.
struct ModelBuilder {
  float currentFrame = 0.0f;
  std::uint32_t faceTotal = 0;
  std::uint32_t vertexTotal = 0;
  // A scene without animation, built as one still frame: every object is output
  // where the file stores it, and no keyframer node is posed. Set per load.
  bool staticScene = false;
};

extern ModelBuilder modelBuilder;

// Faces address the vertices of their frame with 16-bit indices.
constexpr std::uint32_t kMaxFrameVertices = 65536;
// Frames of one model: a face carries its frame number in 16 bits, and key frames
// are 16-bit too.
constexpr std::uint32_t kMaxModelFrames = 65535;

// Poses, morphs and places the scene at modelBuilder.currentFrame (a static scene:
// every object at the place the file stores it); Count only
// counts, Write writes the frame block (centre and scale used by Write only). A
// node whose position or scale track cannot be evaluated, and a frame outside 0 to
// kMaxModelFrames, end the program. Nodes that are not object nodes take the
// identity as their own pose; objects that no node drives keep the transform they
// were created with (all zero); a node without rotation keys keeps its axes.
// Expects a scene that passed CheckSceneTables; a Write build expects the Count
// build of the same frame just before it, and CheckFaceCorners.
void BuildFrame(BuildMode mode, const float centre[3], const float scale[3], AtomicFile* file);

// Sets the morphed positions of the morph-base objects at a frame. A base starts
// from its own shape; a track holds its last target after its last key; a key that
// names no object, and a target with fewer vertices than its base, lend the base's
// own vertices.
void EvaluateMorph(float frame);

// Measures frames 0 to framesToUse - 1 (at most kMaxModelFrames). With no output
// vertex the whole measure is zero; with no extent (every vertex in one point)
// newSize is zero. Either way MeasureHasExtent is false.
ModelMeasure MeasureModel(std::uint32_t framesToUse);

// Whether a measure has a positive, finite extent that a model file can be scaled to.
bool MeasureHasExtent(const ModelMeasure& measure);

// An object is output at the frame last built when it is not a morph target and
// not hidden; in a static scene every object is.
bool IsOutputObject(const SceneObject& object);

// The store's tables hold every record their counts promise. Checked once after a
// load; the builder trusts them afterwards.
Status CheckSceneTables();

// Every face of every object that can be output uses vertices of its own object.
Status CheckFaceCorners();
