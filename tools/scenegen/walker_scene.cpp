/*
 * Builds the walker as a tree of chunks in two halves: a mesh half with the material and five
 * boxes, and a keyframer half with one node per box. Nodes refer to boxes by name and to their
 * parents by number, so names and node order have to agree across both halves. Child positions are
 * offsets from the parent, which lets the body's track carry the whole figure while the other
 * nodes add only their own motion.
 */
#include "tools/scenegen/walker_scene.h"

#include <string>
#include <vector>

#include "tools/chunkbuild/scene_chunks.h"

namespace scenegen {
namespace {

using chunkbuild::Chunk;
using chunkbuild::Key;
using chunkbuild::Tri;
using chunkbuild::Uv;
using chunkbuild::Vec3;
namespace id = chunkbuild::id;

// Parent numbers handed to Node. They follow the order in which WalkerScene adds nodes to the
// keyframer, Body first and Head second, so a node inserted before either one shifts them.
constexpr std::uint16_t kBody = 0;
constexpr std::uint16_t kHead = 1;

// A box from lo to hi in the file's axes (Z up): 8 corners, 12 faces, one texture
// coordinate per corner.
Chunk BoxObject(const std::string& name, Vec3 lo, Vec3 hi, const std::string& material = "") {
  std::vector<Vec3> corners;
  std::vector<Uv> mapping;
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the index pick the high x, y and z: corner 5 (binary 101) is hi.x, lo.y,
    // hi.z. The face table depends on this numbering.
    corners.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    mapping.push_back({(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f});
  }
  // Two triangles per side, wound counter-clockwise seen from outside, so normals point outwards.
  const std::vector<Tri> faces = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                  {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  Chunk faceList = chunkbuild::FaceList(faces);
  if (!material.empty()) {
    faceList.child(chunkbuild::FaceMaterial(material, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  }
  return chunkbuild::ObjectBlock(name).child(Chunk(id::kTriMesh)
                                                 .child(chunkbuild::VertexList(corners))
                                                 .child(chunkbuild::MappingList(mapping))
                                                 .child(faceList));
}

Key At(std::uint32_t frame, std::vector<float> data) {
  return Key{frame, std::move(data)};
}

Chunk Still(std::uint16_t trackId, float x, float y, float z) {
  return chunkbuild::Track(trackId, {At(0, {x, y, z})});
}

// Rotation data is an angle in radians, then the axis; a zero angle leaves the node unturned.
Chunk NoTurn() {
  return chunkbuild::Track(id::kRotationKeys, {At(0, {0, 0, 0, 1})});
}

// A leg swinging about X, starting one way or the other.
Chunk Leg(const std::string& name, float x, float swing) {
  // Each angle is relative to the key before. With swing 0.4 the keys 0, 0.4, -0.8, 0.4 add up to
  // 0, 0.4, -0.4, 0, so the leg ends where it began.
  return chunkbuild::Node(id::kObjectNode, name, kBody)
      .child(Still(id::kPositionKeys, x, 0, 0))
      .child(chunkbuild::Track(id::kRotationKeys,
                               {At(0, {0, 1, 0, 0}), At(10, {swing, 1, 0, 0}),
                                At(20, {-2 * swing, 1, 0, 0}), At(30, {swing, 1, 0, 0})}))
      .child(Still(id::kScaleKeys, 1, 1, 1));
}

}  // namespace

Chunk WalkerScene() {
  Chunk mesh(id::kObjectMesh);
  mesh.child(chunkbuild::Material("Glass")
                 .child(chunkbuild::ColourByte(id::kDiffuse, 120, 180, 255))
                 .child(chunkbuild::Percent(id::kTransparency, 40)));
  mesh.child(BoxObject("Body", {-10, -5, 0}, {10, 5, 30}));
  mesh.child(BoxObject("Head", {-5, -5, 0}, {5, 5, 10}));
  // The legs hang below their origin, so they swing from the hip; with the body at height 40 the
  // feet start at 0.
  mesh.child(BoxObject("LegLeft", {-3, -3, -40}, {3, 3, 0}));
  mesh.child(BoxObject("LegRight", {-3, -3, -40}, {3, 3, 0}));
  mesh.child(BoxObject("Hat", {-6, -6, 0}, {6, 6, 4}, "Glass"));

  Chunk keyframer(id::kKeyframer);
  keyframer.child(chunkbuild::Frames(0, 30));
  // Body: walks forward along Y, bobbing up and down.
  keyframer.child(
      chunkbuild::Node(id::kObjectNode, "Body")
          .child(chunkbuild::Track(id::kPositionKeys, {At(0, {0, 0, 40}), At(10, {0, 20, 42}),
                                                       At(20, {0, 40, 40}), At(30, {0, 60, 42})}))
          .child(NoTurn())
          .child(Still(id::kScaleKeys, 1, 1, 1)));
  // Head: on the body's top, turning left then right.
  keyframer.child(
      chunkbuild::Node(id::kObjectNode, "Head", kBody)
          .child(Still(id::kPositionKeys, 0, 0, 30))
          .child(chunkbuild::Track(id::kRotationKeys, {At(0, {0, 0, 0, 1}), At(15, {0.5f, 0, 0, 1}),
                                                       At(30, {-1.0f, 0, 0, 1})}))
          .child(Still(id::kScaleKeys, 1, 1, 1)));
  keyframer.child(Leg("LegLeft", -5, 0.4f));
  keyframer.child(Leg("LegRight", 5, -0.4f));
  // Hat: on the head, growing, away from frame 10 to frame 19.
  keyframer.child(
      chunkbuild::Node(id::kObjectNode, "Hat", kHead)
          .child(Still(id::kPositionKeys, 0, 0, 10))
          .child(NoTurn())
          .child(chunkbuild::Track(id::kScaleKeys, {At(0, {1, 1, 1}), At(30, {1.5f, 1.5f, 1.5f})}))
          .child(chunkbuild::Track(id::kHideKeys, {At(10, {}), At(20, {})})));

  return Chunk(id::kMain).child(mesh).child(keyframer);
}

}  // namespace scenegen
