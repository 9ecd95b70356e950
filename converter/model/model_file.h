#pragma once

#include <cstdint>
#include <string>

#include "common/model_kinds.h"
#include "common/status.h"
#include "converter/model/model_builder.h"

namespace converter {

struct ModelFileHeader {
  char name[64];
  std::uint32_t modelKind;
  std::uint8_t reserved68[4];
  std::int32_t cellsX;
  std::int32_t cellsY;
  std::int32_t cellsZ;
  std::uint8_t reserved84[28];
  std::uint32_t zero112[3];
  float size[3];
  float boundsMin[3];
  float boundsMax[3];
  std::uint8_t reserved160[260];
  std::uint32_t objectCount;
  std::uint32_t coverWithBoundingBox;
  std::uint8_t reserved428[20];
  std::uint32_t frameCount;
  std::uint8_t reserved452[4];
};
static_assert(sizeof(ModelFileHeader) == 456);

struct ModelFrame {
  std::uint32_t faceCount;
  std::uint32_t vertexCount;
};
static_assert(sizeof(ModelFrame) == 8);

// What a model file holds besides its name and geometry.
struct ModelFileOptions {
  std::uint32_t modelKind = 1;  // 1-6
  bool coverWithBoundingBox = true;
  std::uint32_t frameCount = 1;  // frame blocks: frames 0 to frameCount - 1
};

// The scale factors newSize / originalSize; an axis without extent keeps 1, so
// that its coordinates become 0 after centring.
void ModelScale(const ModelMeasure& measure, float scale[3]);

// The header of a model file: every reserved byte zero, the bounds centred and
// scaled, the cell counts from newSize, objectCount from the scene's.
ModelFileHeader MakeModelHeader(const std::string& name, std::uint32_t objectCount,
                                const ModelFileOptions& options, const ModelMeasure& measure);

// folder + "\\" + name + ".mod", in the system's form.
std::string ModelFilePath(const std::string& folder, const std::string& name);

// Writes folder\name.mod of the builder's scene: the header and options.frameCount frame blocks,
// centred and scaled by the measure, through a temporary file that replaces the old model only
// when complete. Refuses, writing nothing, a missing folder, a name that CheckModelName refuses or
// changes, a kind outside 1-6, a frame count outside 1 to kMaxModelFrames, a measure without
// extent (MeasureHasExtent), faces that use vertices their object lacks, and a frame of more than
// kMaxFrameVertices vertices.
common::Status WriteModelFile(const ModelBuilder& builder, const char* folder, const char* name,
                              const ModelFileOptions& options, const ModelMeasure& measure);

}  // namespace converter
