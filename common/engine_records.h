#pragma once

#include <bit>
#include <cstdint>

namespace common {

// The engine's face and vertex records, shared by the map file and the model file.
// They are read and written as they lie in memory: little-endian, no padding.
static_assert(std::endian::native == std::endian::little, "the engine's files are little-endian");

struct EngineFace {
  std::uint16_t corners[4];  // vertex indices; corners[3] only for four-corner faces
  std::uint16_t cornerCount;
  std::uint16_t transparency;  // model files: percent; maps: carried through
  std::uint16_t flags;         // maps: bit 5 (0x20) = receives no shadows
  std::int16_t frame;          // model files: frame block; maps: carried through
  std::int16_t textureNumber;
  std::int16_t lightmapPage;
  float lightmapCoords[4][2];  // (u, v) per corner, 1.0 = 128 texels
};
static_assert(sizeof(EngineFace) == 52);

struct EngineVertex {
  float position[3];
  float u;
  float v;
  float normalSampleCount;  // maps: working field, written as 0.0
  float unused;
  float normal[3];  // maps: working fields, written as 0.0
};
static_assert(sizeof(EngineVertex) == 40);

using MapFace = EngineFace;
using MapVertex = EngineVertex;
using ModelFace = EngineFace;
using ModelVertex = EngineVertex;

}  // namespace common
