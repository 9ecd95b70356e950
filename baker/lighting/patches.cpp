// Lumel grids: a Patch with its grid of lumels for every lit face, and the lights
// in world units.

#include "baker/lighting/patches.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/parallel_for.h"
#include "baker/lighting/shadow/occluder_reach.h"

using common::MapFace;

namespace baker {

namespace {

constexpr float kOneTexel = 1.0f / 128.0f;  // 0.0078125, one texel in page units
constexpr std::size_t kFillChunk = 256;     // grids per chunk handed to a core

BakeLight MakeBakeLight(const MapLight& light) {
  BakeLight baked;
  baked.kindBits = light.kindBits;
  baked.directedIntensity = light.directedIntensity;
  baked.pointIntensity = light.pointIntensity;
  baked.colour = {light.colour[0], light.colour[1], light.colour[2]};
  // The file holds positions in tenths of world units, with z mirrored.
  baked.position = {light.position[0] * 10.0f, light.position[1] * 10.0f,
                    light.position[2] * -10.0f};
  Vec3 direction{light.direction[0], light.direction[1], light.direction[2]};
  float length = Length(direction);
  float scale = length == 0.0f ? 0.0f : 1.0f / length;
  baked.direction = Scale(direction, scale);
  return baked;
}

// Every lumel of a patch starts from the same colour: 60 % of the texture colour, or
// a grey of 0.2 for dark textures. 0.19999999999999998 is the double nearest 0.6 / 3,
// so a colour sum of exactly 1.0 takes the grey.
Colour StartingColour(Colour texture) {
  const double sum = static_cast<double>(texture.red) + texture.green + texture.blue;
  if (sum * 0.19999999999999998 >= 0.2) {
    return {static_cast<float>(0.6 * texture.red), static_cast<float>(0.6 * texture.green),
            static_cast<float>(0.6 * texture.blue)};
  }
  return {static_cast<float>(0.2), static_cast<float>(0.2), static_cast<float>(0.2)};
}

// An edge longer than kMaxGridEdgeLumels lumels gets a wider spacing, just wide
// enough for the grid to fit a page; an edge of zero or non-finite length gets no
// extent at all (every lumel along it sits on corner 0's line).
GridEdge MakeGridEdge(Vec3 edge, bool& degenerate, bool& widened) {
  GridEdge grid;
  grid.lumels = Length(edge) / LumelSize;
  if (!(grid.lumels > 0.0f) || !std::isfinite(grid.lumels)) {
    degenerate = true;
    grid.lumels = 0.0f;
    return grid;
  }
  if (grid.lumels > kMaxGridEdgeLumels) {
    widened = true;
    grid.lumels = kMaxGridEdgeLumels;
  }
  grid.step = {edge.x / grid.lumels, edge.y / grid.lumels, edge.z / grid.lumels};
  return grid;
}

Vec3 CornerPosition(const PolygonSet& set, std::uint16_t index, bool& degenerate) {
  if (index >= set.vertices.size()) {
    degenerate = true;
    if (set.vertices.empty()) return {};
    index = static_cast<std::uint16_t>(set.vertices.size() - 1);
  }
  const float* p = set.vertices[index].position;
  return {p[0], p[1], p[2]};
}

// Where a patch's lumels go, kept until its grid is filled.
struct GridFrame {
  Vec3 origin;  // lumel (0, 0)
  Vec3 stepA;
  Vec3 stepB;
  Colour start;
};

Patch MakePatch(const PolygonSet& set, MapFace& face,
                const float (&colours)[kTextureColourCount][3], GridFrame& frame,
                PatchReport& report) {
  bool degenerate = false;
  bool widened = false;
  Patch patch;
  patch.faceFlags = face.flags;
  patch.face = &face;

  patch.cornerCount = face.cornerCount;
  if (patch.cornerCount != 3 && patch.cornerCount != 4) {
    degenerate = true;
    patch.cornerCount = patch.cornerCount < 3 ? 3 : 4;
  }
  Vec3 sum;
  for (int c = 0; c < patch.cornerCount; ++c) {
    patch.corners[c] = CornerPosition(set, face.corners[c], degenerate);
    sum = c == 0 ? patch.corners[0] : Add(sum, patch.corners[c]);
  }
  patch.centre = Scale(sum, 1.0f / static_cast<float>(patch.cornerCount));

  Vec3 e1 = Sub(patch.corners[1], patch.corners[0]);
  Vec3 e2 = Sub(patch.corners[2], patch.corners[0]);
  patch.planeNormal = DivideByLength(Cross(e2, e1));

  if (face.textureNumber >= 0 && face.textureNumber < kTextureColourCount) {
    const float* c = colours[face.textureNumber];
    patch.textureColour = {c[0], c[1], c[2]};
  } else {
    degenerate = true;  // an unknown texture has no colour
  }

  Vec3 edgeA = e1;
  Vec3 edgeB = Sub(patch.corners[patch.cornerCount == 3 ? 2 : 3], patch.corners[0]);
  GridEdge a = MakeGridEdge(edgeA, degenerate, widened);
  GridEdge b = MakeGridEdge(edgeB, degenerate, widened);

  // A corner's coordinates are its place in the grid, in lumels, over 128: corner 0
  // sits on lumel (1, 1).
  float farA = (a.lumels + 1.0f) / 128.0f;
  float farB = (b.lumels + 1.0f) / 128.0f;
  float(&uv)[4][2] = patch.lightmapCoords;
  uv[0][0] = kOneTexel;
  uv[0][1] = kOneTexel;
  uv[1][0] = farA;
  uv[1][1] = kOneTexel;
  if (patch.cornerCount == 4) {
    uv[2][0] = farA;
    uv[2][1] = farB;
    uv[3][0] = kOneTexel;
    uv[3][1] = farB;
  } else {
    uv[2][0] = kOneTexel;
    uv[2][1] = farB;
  }

  // One lumel of margin before corner 0 and at least one beyond the far ends.
  patch.gridWidth = static_cast<std::int32_t>(std::ceil(a.lumels)) + 2;
  patch.gridHeight = static_cast<std::int32_t>(std::ceil(b.lumels)) + 2;
  frame.origin = Sub(Sub(patch.corners[0], a.step), b.step);
  frame.stepA = a.step;
  frame.stepB = b.step;
  frame.start = StartingColour(patch.textureColour);

  if (degenerate) ++report.degenerateFaces;
  if (widened) ++report.widenedFaces;
  return patch;
}

// Fills the grid of patch, whose lumels go to first on, and returns the box of
// their positions.
PatchTree::LumelBounds FillGrid(const GridFrame& frame, const std::shared_ptr<LumelBlock>& block,
                                Lumel* first, Patch& patch) {
  patch.lumels = LumelGrid(
      block, first,
      static_cast<std::size_t>(patch.gridWidth) * static_cast<std::size_t>(patch.gridHeight));
  constexpr float kInf = std::numeric_limits<float>::infinity();
  PatchTree::LumelBounds bounds{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}, true};
  bool finite = true;
  std::size_t next = 0;
  for (int j = 0; j < patch.gridHeight; ++j) {
    for (int i = 0; i < patch.gridWidth; ++i) {
      const Vec3 p = Add(Add(frame.origin, Scale(frame.stepA, static_cast<float>(i))),
                         Scale(frame.stepB, static_cast<float>(j)));
      new (first + next++) Lumel{p, patch.planeNormal, frame.start, 0};
      finite = finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
      bounds.lo = {std::min(bounds.lo.x, p.x), std::min(bounds.lo.y, p.y),
                   std::min(bounds.lo.z, p.z)};
      bounds.hi = {std::max(bounds.hi.x, p.x), std::max(bounds.hi.y, p.y),
                   std::max(bounds.hi.z, p.z)};
    }
  }
  // min and max pass over a position that is not a number: such a grid is measured
  // as LumelBoundsOf measures it.
  if (!finite) return LumelBoundsOf(patch);
  // Every lumel got the plane normal, which compares equal to itself unless a
  // coordinate is not a number.
  const Vec3 n = patch.planeNormal;
  bounds.planeNormals = !std::isnan(n.x) && !std::isnan(n.y) && !std::isnan(n.z);
  return bounds;
}

}  // namespace

GridEdge GridEdgeOf(Vec3 edge) {
  bool degenerate = false;
  bool widened = false;
  return MakeGridEdge(edge, degenerate, widened);
}

PatchReport CreatePatches(MapData& map, BakeScene& scene) {
  PatchReport report;
  scene.patches.clear();
  scene.lights.clear();
  scene.tree = {};
  scene.layout = {};
  scene.placing.reset();
  scene.lights.reserve(map.lights.size());
  for (const MapLight& light : map.lights) scene.lights.push_back(MakeBakeLight(light));

  // The lit faces in baking order first; then each patch, which depends on its own
  // face alone, is made on any core.
  struct LitFace {
    const PolygonSet* set;
    MapFace* face;
  };
  common::LargeVector<LitFace> faces;
  if (map.polygonCount > 0) faces.reserve(static_cast<std::size_t>(map.polygonCount));
  map.ForEachLitFace([&](PolygonSet& set, MapFace& face) { faces.push_back({&set, &face}); });
  scene.patches.resize(faces.size());
  common::LargeVector<GridFrame> frames(faces.size());
  std::vector<PatchReport> chunkReports((faces.size() + kFillChunk - 1) / kFillChunk);
  ParallelFor(faces.size(), kFillChunk, [&](std::size_t begin, std::size_t end) {
    PatchReport& own = chunkReports[begin / kFillChunk];
    for (std::size_t p = begin; p < end; ++p) {
      scene.patches[p] =
          MakePatch(*faces[p].set, *faces[p].face, map.textureColours, frames[p], own);
    }
  });
  for (const PatchReport& own : chunkReports) {
    report.degenerateFaces += own.degenerateFaces;
    report.widenedFaces += own.widenedFaces;
  }
  // One block for all grids, each grid's lumels after the previous one's.
  common::LargeVector<std::size_t> starts(scene.patches.size());
  std::size_t total = 0;
  for (std::size_t p = 0; p < scene.patches.size(); ++p) {
    starts[p] = total;
    const auto lumels = static_cast<std::int64_t>(scene.patches[p].gridWidth) *
                        static_cast<std::int64_t>(scene.patches[p].gridHeight);
    report.lumelCount += lumels;
    total += static_cast<std::size_t>(lumels);
  }

  // Every lumel becomes a texel of its own: grids that cannot fit the pages of a map
  // are not filled, which also bounds the memory a map can ask for.
  if (report.lumelCount > kMaxLumels) return report;
  // The grids are placed in the pages on a core aside while the bake goes on.
  scene.placing = std::make_shared<GridPlacing>(scene.patches);
  auto block = std::make_shared<LumelBlock>(total);
  PatchMeasures measures(scene.patches.size());
  // Each grid belongs to one patch: they are filled on every core, beside the split
  // of the top of the patch tree, which needs only the corners.
  const std::size_t fillChunks = (scene.patches.size() + kFillChunk - 1) / kFillChunk;
  PatchTree shape = BuildPatchTreeShape(scene.patches, fillChunks, [&](std::size_t chunk) {
    const std::size_t first = chunk * kFillChunk;
    const std::size_t last = std::min(scene.patches.size(), first + kFillChunk);
    for (std::size_t p = first; p < last; ++p) {
      Patch& patch = scene.patches[p];
      measures.lumelBounds[p] = FillGrid(frames[p], block, block->data() + starts[p], patch);
      measures.reach[p] = MeasureReach(patch);
      measures.cornerBounds[p] = CornerBoundsOf(patch);
    }
  });
  scene.tree = std::move(shape);
  CompletePatchTree(std::move(measures), scene.tree);
  return report;
}

}  // namespace baker
