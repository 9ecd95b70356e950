#pragma once

// Ready-made chunks of a .3ds scene, built on Chunk: meshes, materials, keyframer
// nodes and their tracks. Each returns a Chunk that takes further children, e.g.
//
//   Chunk(id::kMain).child(Chunk(id::kObjectMesh)
//       .child(Material("Red").child(ColourByte(id::kDiffuse, 255, 0, 0)))
//       .child(MeshObject("Box01", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}})))

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/reader/chunk_ids.h"
#include "tools/chunkbuild/chunk.h"

namespace chunkbuild {

// The reader's chunk ids, plus the shorter names the fixtures have long used.
namespace id {
using namespace ::converter::chunk_id;
constexpr std::uint16_t kMappingList = kMappingsList;
constexpr std::uint16_t kAmbient = kMaterialAmbientColor;
constexpr std::uint16_t kDiffuse = kDiffuseColor;
constexpr std::uint16_t kSpecular = kSpecularColor;
constexpr std::uint16_t kKeyframer = kKeyframerData;
constexpr std::uint16_t kAmbientNode = kAmbientKey;
constexpr std::uint16_t kObjectNode = kTrackInfo;
constexpr std::uint16_t kCameraNode = kCameraTrack;
constexpr std::uint16_t kCameraTargetNode = kCameraTargetTrack;
constexpr std::uint16_t kOmniLightNode = kPointlightTrack;
constexpr std::uint16_t kLightTargetNode = kPointlightTargetTrack;
constexpr std::uint16_t kSpotLightNode = kSpotlightTrack;
constexpr std::uint16_t kNodeName = kTrackObjName;
constexpr std::uint16_t kPivot = kPivotPoint;
}  // namespace id

struct Vec3 {
  float x, y, z;
};

struct Tri {
  std::uint16_t a, b, c;
  std::uint16_t flags = 0;
};

struct Uv {
  float u, v;
};

// A chunk holding the given chunks as its children, in order.
template <class... Children>
Chunk Container(std::uint16_t chunkId, const Children&... children) {
  Chunk chunk(chunkId);
  (chunk.child(children), ...);
  return chunk;
}

// Mesh chunks.
Chunk VertexList(const std::vector<Vec3>& vertices);
Chunk FaceList(const std::vector<Tri>& faces);  // Face material chunks may follow as children
Chunk MappingList(const std::vector<Uv>& coords);
// Three axis vectors, then the origin, as the Matrix chunk holds them.
Chunk LocalAxes(Vec3 xAxis, Vec3 yAxis, Vec3 zAxis, Vec3 origin);
Chunk FaceMaterial(std::string_view material, const std::vector<std::uint16_t>& faces);
Chunk ObjectBlock(std::string_view name);
// An Object Block holding a Tri-Mesh with a vertex list and a face list.
Chunk MeshObject(std::string_view name, const std::vector<Vec3>& vertices,
                 const std::vector<Tri>& faces);

// Material chunks.
Chunk Material(std::string_view name);  // Material container starting with its name
Chunk ColourByte(std::uint16_t container, std::uint8_t r, std::uint8_t g, std::uint8_t b);
Chunk ColourFloat(std::uint16_t container, float r, float g, float b);
Chunk Percent(std::uint16_t container, std::uint16_t value);  // a WORD inside a container
Chunk MapFile(std::uint16_t container, std::string_view file);

// Keyframer chunks.
struct Key {
  std::uint32_t frame = 0;
  std::vector<float> data =
      {};                   // position/scale (x, y, z); rotation (angle, x, y, z); FOV/roll (v)
  std::string target = {};  // morph keys: the target object's name
  std::uint16_t splineFlags = 0;
  std::vector<float> splineValues = {};  // one per set flag bit, in bit order
};

Chunk Frames(std::uint32_t first, std::uint32_t last);
Chunk NodeName(std::string_view name, std::uint16_t parent = 0xFFFF, std::uint16_t flags1 = 0,
               std::uint16_t flags2 = 0);
// A node container (kind 0xB001..0xB007) starting with its Track Obj. Name chunk.
Chunk Node(std::uint16_t kind, std::string_view name, std::uint16_t parent = 0xFFFF);
Chunk Pivot(float x, float y, float z);
// A key track chunk of the given id: header with the track flags, the key count,
// then the keys. Morph keys write their target name, hide keys no data.
Chunk Track(std::uint16_t trackId, const std::vector<Key>& keys, std::uint16_t trackFlags = 0);

}  // namespace chunkbuild
