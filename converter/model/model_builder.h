#pragma once

#include <cstdint>

class AtomicFile;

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
};

extern ModelBuilder modelBuilder;

// Poses, morphs and places the scene at modelBuilder.currentFrame; Count only
// counts, Write writes the frame block (centre and scale used by Write only). A
// node whose position or scale track cannot be evaluated ends the program.
void BuildFrame(BuildMode mode, const float centre[3], const float scale[3], AtomicFile* file);

// Sets the morphed positions of the morph-base objects at a frame.
void EvaluateMorph(float frame);

// Measures frames 0 to framesToUse - 1.
ModelMeasure MeasureModel(std::uint32_t framesToUse);
