#pragma once

#include <cstdint>

#include "common/status.h"
#include "converter/model/model_builder.h"

constexpr int kModelKindCount = 6;

// The model kinds 1-6: folder names and dialog buttons.
struct ModelKind {
  std::uint32_t kind;
  const char* folderName;
  const char* buttonText;
};
extern const ModelKind kModelKinds[kModelKindCount];  // index kind - 1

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

// Writes folder\name.mod: the header and frameCount frame blocks, centred and
// scaled by the measure, through a temporary file.
Status WriteModelFile(const char* folder, const char* name, std::uint32_t modelKind,
                      std::uint32_t coverWithBoundingBox, std::uint32_t frameCount,
                      const ModelMeasure& measure);
