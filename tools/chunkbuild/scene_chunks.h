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

#include "tools/chunkbuild/chunk.h"

namespace chunkbuild {

namespace id {
constexpr std::uint16_t kRgbFloat = 0x0010;
constexpr std::uint16_t kRgbByte = 0x0011;
constexpr std::uint16_t kWord = 0x0030;
constexpr std::uint16_t kMain = 0x4D4D;
constexpr std::uint16_t kObjectMesh = 0x3D3D;
constexpr std::uint16_t kObjectBlock = 0x4000;
constexpr std::uint16_t kTriMesh = 0x4100;
constexpr std::uint16_t kVertexList = 0x4110;
constexpr std::uint16_t kFaceList = 0x4120;
constexpr std::uint16_t kFaceMaterial = 0x4130;
constexpr std::uint16_t kMappingList = 0x4140;
constexpr std::uint16_t kSmoothings = 0x4150;
constexpr std::uint16_t kMatrix = 0x4160;
constexpr std::uint16_t kLight = 0x4600;
constexpr std::uint16_t kCamera = 0x4700;
constexpr std::uint16_t kHierarchy = 0x4F00;
constexpr std::uint16_t kMaterial = 0xAFFF;
constexpr std::uint16_t kMaterialName = 0xA000;
constexpr std::uint16_t kAmbient = 0xA010;
constexpr std::uint16_t kDiffuse = 0xA020;
constexpr std::uint16_t kSpecular = 0xA030;
constexpr std::uint16_t kShininess = 0xA040;
constexpr std::uint16_t kTransparency = 0xA050;
constexpr std::uint16_t kTextureMap = 0xA200;
constexpr std::uint16_t kOpacityMap = 0xA210;
constexpr std::uint16_t kMapFilename = 0xA300;
constexpr std::uint16_t kBlackTint = 0xA360;
constexpr std::uint16_t kKeyframer = 0xB000;
constexpr std::uint16_t kAmbientNode = 0xB001;
constexpr std::uint16_t kObjectNode = 0xB002;
constexpr std::uint16_t kCameraNode = 0xB003;
constexpr std::uint16_t kCameraTargetNode = 0xB004;
constexpr std::uint16_t kOmniLightNode = 0xB005;
constexpr std::uint16_t kLightTargetNode = 0xB006;
constexpr std::uint16_t kSpotLightNode = 0xB007;
constexpr std::uint16_t kFrames = 0xB008;
constexpr std::uint16_t kNodeName = 0xB010;
constexpr std::uint16_t kPivot = 0xB013;
constexpr std::uint16_t kPositionKeys = 0xB020;
constexpr std::uint16_t kRotationKeys = 0xB021;
constexpr std::uint16_t kScaleKeys = 0xB022;
constexpr std::uint16_t kFovTrack = 0xB023;
constexpr std::uint16_t kRollTrack = 0xB024;
constexpr std::uint16_t kMorphKeys = 0xB026;
constexpr std::uint16_t kHideKeys = 0xB029;
constexpr std::uint16_t kObjectNumber = 0xB030;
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
