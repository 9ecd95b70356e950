#pragma once

// The light baker: lumel grids over the lit faces of a map, direct light with
// shadows, and lightmap pages. Entry points in the order a bake calls them:
// CreatePatches, TransferLight once per light, BuildLightmaps. RunSolvane (in
// bake_driver.h) runs the whole program.

#include <cstdint>
#include <vector>

#include "baker/lighting/lumel_grid.h"
#include "baker/lighting/segment_box.h"
#include "baker/lighting/vec3.h"
#include "baker/map/map_data.h"
#include "common/large_block.h"
#include "common/status.h"

namespace baker {

// Distance between neighbouring lumels, in world units.
constexpr float LumelSize = 10.0f;
// A light reaches a lumel or a patch corner whose squared distance is at most this
// (600 world units).
constexpr float kRangeSquared = 360000.0f;
// A grid holds at most this many lumels along either edge (one page row).
constexpr int kMaxGridSide = 128;
// Edge length, in lumels, beyond which a face's grid would exceed kMaxGridSide.
constexpr float kMaxGridEdgeLumels = 126.0f;

// The baker's view of one lit face.
struct Patch {
  std::uint32_t faceFlags = 0;  // the face's flags; 0x20: receives no shadows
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

  // Relative to the light being transferred; rewritten by PrepareShadowPlanes.
  Vec3 lightNormal;  // faces the light: lightDistance <= 0
  float lightDistance = 0.0f;
  Vec3 edgeNormals[4];  // plane through the light and edge k, facing the centre
};

// The patches of a scene. A level's patches fill many megabytes, which lie on large
// pages (common/large_block.h).
using PatchArray = common::LargeVector<Patch>;

// A map light in world units.
struct BakeLight {
  std::uint32_t kindBits = 0;  // 1: directed term, 2: point term
  float directedIntensity = 0.0f;
  float pointIntensity = 0.0f;
  Colour colour;
  Vec3 position;   // (10 x, 10 y, -10 z) of the file's position
  Vec3 direction;  // unit length, or zero
};

constexpr std::uint32_t kDirectedTerm = 1;
constexpr std::uint32_t kPointTerm = 2;
constexpr std::uint32_t kNoShadowsFlag = 0x20;

// The box of a patch's corners; finite is false when some corner is not finite (then
// lo and hi tell nothing).
struct CornerBounds {
  float lo[3];
  float hi[3];
  bool finite = false;
};

// A bounding-volume hierarchy over the patches, by the places of their centres. It
// only orders the search for occluders: the boxes that decide which occluders a
// segment may meet are computed anew for each light (see shadow_search.h), so a
// tree that fits the geometry badly costs speed, never a different result.
//
// Built once from the patches' corners and their lumels' positions and normals, which
// stay fixed for the rest of a bake; a tree built before they change must be built
// again.
struct PatchTree {
  // Splits by the surface area heuristic stop at this depth; below it every split
  // halves the patches, so no path from the root is longer than kMaxDepth.
  static constexpr int kSurfaceDepth = 40;
  static constexpr int kMaxDepth = kSurfaceDepth + 64;
  struct Node {
    // Inner node: index of the left child, the right child follows it. Leaf: first
    // entry of `order` that belongs to it.
    std::int32_t first = 0;
    std::int32_t count = 0;  // patches of a leaf; 0 for an inner node
  };
  // The box of a patch's lumel positions; finite is false when some coordinate is not
  // a finite number (then lo and hi tell nothing).
  struct LumelBounds {
    Vec3 lo;
    Vec3 hi;
    bool finite = true;
    // Every lumel's normal is the patch's planeNormal (one that is not a number
    // never is).
    bool planeNormals = false;
  };
  // Where a patch can cast a shadow from a light, as far as the patch alone can tell
  // (see occluder_reach.h): patches in a plane across an axis, whose edge planes a
  // light within farLimit of their corners orients as the exact ones, can block only
  // near themselves.
  struct Reach {
    float farLimit = 0.0f;      // up to this distance from the light, the edge planes are sure
    float shortestEdge = 0.0f;  // the length of its shortest edge, rounded down
    std::int8_t axis = -1;      // along which all its corners share one coordinate; -1 for none
  };
  // The same for the patches under a node, for the walk of a light over the tree.
  struct NodeReach {
    float lo[3];  // box of the corners of its patches whose corners are finite
    float hi[3];
    float farLimit[3];  // by axis: the least farLimit of its patches across that axis
  };
  common::LargeVector<Node> nodes;          // nodes[0] is the root; children follow their parent
  common::LargeVector<std::int32_t> order;  // every patch number once, each leaf's in one run
  // By node: 1 for the roots of the pieces, subtrees that together hold every patch
  // once, each with a few hundred patches at most (or a leaf); the per-light work is
  // shared out among the cores by pieces.
  common::LargeVector<std::uint8_t> pieceRoot;
  common::LargeVector<LumelBounds> lumelBounds;    // by patch number
  common::LargeVector<Reach> reach;                // by patch number
  common::LargeVector<CornerBounds> cornerBounds;  // by patch number
  common::LargeVector<NodeReach> nodeReach;        // by node
  common::LargeVector<std::int32_t> others;        // the patches across no axis (reach axis -1)
};

// What the shadow search knows of the light being transferred (see shadow_search.h).
// Kept from light to light so that a light touches only the entries it needs.
struct LightBoxes {
  // By place in the tree's order, so that the boxes of a leaf's patches lie side by
  // side.
  common::LargeVector<StoredBox> patchBoxes;
  common::LargeVector<StoredBox> nodeBoxes;   // by node
  common::LargeVector<std::uint8_t> inRange;  // by patch number: the light may change its lumels
  std::vector<std::int32_t> extras;           // occluders found outside the walk of the tree
  std::vector<StoredBox> extraBoxes;          // their boxes
  std::vector<std::int32_t> receivingLeaves;  // leaves with a patch the light reaches
  std::vector<std::int32_t> lonelyReceivers;  // patches it reaches outside those leaves
  // A patch boxed from its corners alone (LocalBlockingBox) is prepared for the light
  // (PrepareShadowPlanes) only when a segment is first tested against it: prepared
  // holds, by patch number, the serial of the light it was last prepared for (serial
  // - 1 while a thread prepares it).
  Vec3 light;
  std::uint32_t serial = 0;  // even, counted up by 2 for every light
  common::LargeVector<std::uint32_t> prepared;
};

// Where a grid goes in the lightmap pages: its page and the texel of its lumel (0, 0),
// for a grid of the size it had when it was placed.
struct GridPlacement {
  std::int32_t page = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The places of all grids, in patch order (see PlaceGrids).
struct LightmapLayout {
  common::LargeVector<GridPlacement> placements;  // by patch number, up to the first that failed
  std::int32_t pageCount = 0;
  // Why the grids cannot be placed, at patch failedPatch; placements holds the ones
  // before it.
  common::Status status = common::Status::Ok();
  std::size_t failedPatch = 0;
};

// Everything the baker owns during a run. Patches point into the MapData they were
// built from, which must outlive them and keep its polygon sets in place.
struct BakeScene {
  PatchArray patches;  // one per lit face, in baking order
  std::vector<BakeLight> lights;
  PatchTree tree;  // built by CreatePatches
  LightBoxes boxes;
  LightmapLayout layout;  // placed by CreatePatches, for BuildLightmaps
};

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

// Fills the light-relative plane and edge planes of patch for a light at position.
void PrepareShadowPlanes(Patch& patch, Vec3 lightPosition);
// Its two halves: the plane (lightNormal, lightDistance), then the edge planes.
void PrepareShadowPlane(Patch& patch, Vec3 lightPosition);
void PrepareShadowEdges(Patch& patch, Vec3 lightPosition);

// True when some corner of the patch, or its centre, lies within range of the light:
// only such a patch receives its light.
bool PatchInRange(const Patch& patch, Vec3 light);

// True when occluder, prepared for the light, blocks the segment from the light to
// the point light + d.
bool SegmentBlocked(Vec3 d, const Patch& occluder);

// How TransferLight finds the patches that shadow a lumel. The lumel colours and lit
// flags are the same either way.
//  - kOn: the patch tree narrows each shadow test to the occluders whose boxes the
//    segment from the light meets, and the receiving patches are shared out over
//    every core of the machine.
//  - kOff: the reference: on the calling thread, every other patch is tested in
//    patch order until one blocks the segment.
enum class ShadowCulling { kOn, kOff };

// Adds the direct light of scene.lights[lightIndex], with shadows from the other
// patches, to the lumels of every patch.
void TransferLight(std::int32_t lightIndex, BakeScene& scene,
                   ShadowCulling culling = ShadowCulling::kOn);

// Builds the patch tree of patches (a leaf holds at most a few dozen patches), on every
// core.
PatchTree BuildPatchTree(const PatchArray& patches);
// What the tree keeps of each patch, by patch number: the box of its lumels
// (planeNormals included), its reach and the box of its corners (MeasureReach and
// CornerBoundsOf in occluder_reach.h). Each patch's entries may be filled on any core.
struct PatchMeasures {
  explicit PatchMeasures(std::size_t count)
      : lumelBounds(count), reach(count), cornerBounds(count) {}
  common::LargeVector<PatchTree::LumelBounds> lumelBounds;
  common::LargeVector<PatchTree::Reach> reach;
  common::LargeVector<CornerBounds> cornerBounds;
};
// The same in two steps, for a caller that fills the lumel grids meanwhile: the shape
// of the tree (nodes, order and pieces), from the patches' corners alone; then the
// rest, from the measures of every patch.
PatchTree BuildPatchTreeShape(const PatchArray& patches);
void CompletePatchTree(PatchMeasures measures, PatchTree& tree);
// The box of a patch's lumel positions, and whether their normals are its plane's.
PatchTree::LumelBounds LumelBoundsOf(const Patch& patch);

// Places the grids of patches, in patch order, by a first-fit scan of the current
// page; a grid that fits nowhere on it opens the next page. Looks at the grids' sizes
// alone. Fails at a grid larger than a page, or one that needs more than
// kMaxLightmapPages pages.
LightmapLayout PlaceGrids(const PatchArray& patches);

// Turns the lumel colours into texels (clamping them to 0-1 in place), packs the
// grids into 128 x 128 pages of map, and writes each lit face's page and lightmap
// coordinates. Fails, before any face is changed, when the grids need more than
// kMaxLightmapPages pages. Uses scene.layout where it holds the place of every grid
// at its present size, and places the grids itself otherwise. Releases scene.boxes
// and scene.tree first: the lights are transferred.
common::Status BuildLightmaps(BakeScene& scene, MapData& map);

}  // namespace baker
