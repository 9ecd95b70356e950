#pragma once

// Lumel grids, the first stage of a bake: a Patch with its LumelGrid for every lit
// face of a map, and a BakeLight for every light.

#include <cstdint>

#include "baker/lighting/lumel_grid.h"
#include "baker/lighting/vec3.h"
#include "baker/map/map_data.h"
#include "common/large_block.h"

namespace baker {

struct BakeScene;  // bake_driver.h

// Distance between neighbouring lumels, in world units.
constexpr float LumelSize = 10.0f;
// A grid holds at most this many lumels along either edge (one page row).
constexpr int kMaxGridSide = 128;
// Edge length, in lumels, beyond which a face's grid would exceed kMaxGridSide.
constexpr float kMaxGridEdgeLumels = 126.0f;

// Bit of a face's flags (Patch::faceFlags): the face receives no shadows.
constexpr std::uint32_t kNoShadowsFlag = 0x20;

// The baker's view of one lit face.
struct Patch {
  std::uint32_t faceFlags = 0;  // the face's flags; kNoShadowsFlag: receives no shadows
  Vec3 centre;
  std::int32_t cornerCount = 0;  // 3 or 4
  Vec3 corners[4];
  Vec3 planeNormal;  // unit length, or zero for a face whose first corners are collinear
  common::MapFace* face = nullptr;  // in its polygon set of MapData
  Colour textureColour;
  std::int32_t gridWidth = 0;
  std::int32_t gridHeight = 0;
  LumelGrid lumels;
  float lightmapCoords[4][2] = {};  // per corner, page units, relative to the grid's corner
};

// The patches of a scene. A level's patches fill many megabytes, which lie on large
// pages (common/large_block.h).
using PatchArray = common::LargeVector<Patch>;

// Kind bits of a light (BakeLight::kindBits).
constexpr std::uint32_t kDirectedTerm = 1;
constexpr std::uint32_t kPointTerm = 2;

// A map light in world units.
struct BakeLight {
  std::uint32_t kindBits = 0;  // kDirectedTerm, kPointTerm
  float directedIntensity = 0.0f;
  float pointIntensity = 0.0f;
  Colour colour;
  Vec3 position;   // (10 x, 10 y, -10 z) of the file's position
  Vec3 direction;  // unit length, or zero
};

// Length of a grid edge in lumels, and the step between neighbouring lumels along it.
struct GridEdge {
  float lumels = 0.0f;
  Vec3 step;
};
// The grid edge CreatePatches lays along edge: LumelSize apart, wider for an edge
// longer than kMaxGridEdgeLumels lumels, of no length for an edge of zero or
// non-finite length.
GridEdge GridEdgeOf(Vec3 edge);

// Faces that CreatePatches could not take as they are.
struct PatchReport {
  // Corner count other than 3 or 4, vertex index beyond the set, texture number
  // outside 0-299, or an edge A or B of zero (or non-finite) length.
  std::int32_t degenerateFaces = 0;
  // Faces with an edge longer than kMaxGridEdgeLumels lumels, whose lumels were
  // spread wider along that edge to fit a page.
  std::int32_t widenedFaces = 0;
  // Lumels of all grids. Above kMaxLumels the grids cannot fit the lightmap pages of
  // a map, and CreatePatches leaves every grid empty.
  std::int64_t lumelCount = 0;
};

// Every lumel becomes one texel: no map holds more.
constexpr std::int64_t kMaxLumels =
    static_cast<std::int64_t>(kMaxLightmapPages) * kLightmapPageTexels;

// Builds a Patch with its LumelGrid for every lit face of map, in baking order, and
// a BakeLight for every light. Degenerate faces get safe fallbacks (see PatchReport).
// When the grids hold more than kMaxLumels lumels, no grid is filled: the bake
// cannot be stored and BuildLightmaps will refuse it.
PatchReport CreatePatches(MapData& map, BakeScene& scene);

}  // namespace baker
