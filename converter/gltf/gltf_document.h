#pragma once

// A glTF 2.0 file as plain records: what the JSON says, checked for ranges and
// references where it was read, with the bytes of its buffers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace converter::gltf {

// Limits of what one file may ask for, checked before anything is allocated.
constexpr std::uint64_t kMaxFileBytes = 512ull * 1024 * 1024;
constexpr std::uint64_t kMaxJsonBytes = 64ull * 1024 * 1024;
constexpr int kMaxJsonDepth = 64;
// Numbers one accessor may decode to (count x components), and all reads of one
// file together: an accessor shared by many primitives is read once for each.
constexpr std::uint64_t kMaxAccessorValues = 1ull << 24;
constexpr std::uint64_t kMaxDecodedValues = 1ull << 27;

constexpr int kComponentByte = 5120;
constexpr int kComponentUnsignedByte = 5121;
constexpr int kComponentShort = 5122;
constexpr int kComponentUnsignedShort = 5123;
constexpr int kComponentUnsignedInt = 5125;
constexpr int kComponentFloat = 5126;

struct BufferView {
  std::size_t buffer = 0;
  std::uint64_t byteOffset = 0;
  std::uint64_t byteLength = 0;
  std::uint64_t byteStride = 0;  // 0: the elements are packed
};

struct SparseAccessor {
  std::uint64_t count = 0;
  std::size_t indicesView = 0;
  std::uint64_t indicesOffset = 0;
  int indicesComponentType = 0;
  std::size_t valuesView = 0;
  std::uint64_t valuesOffset = 0;
};

struct Accessor {
  std::optional<std::size_t> bufferView;  // none: every element zero
  std::uint64_t byteOffset = 0;
  int componentType = 0;
  bool normalized = false;
  std::uint64_t count = 0;
  int components = 0;  // 1 (SCALAR) to 16 (MAT4)
  std::optional<SparseAccessor> sparse;
};

// KHR_texture_transform of a base colour texture.
struct TextureTransform {
  double offset[2] = {0.0, 0.0};
  double rotation = 0.0;
  double scale[2] = {1.0, 1.0};
};

struct SkinSet {
  std::size_t joints = 0;   // JOINTS_n
  std::size_t weights = 0;  // WEIGHTS_n
};

constexpr int kModeTriangles = 4;

struct Primitive {
  int mode = kModeTriangles;
  std::optional<std::size_t> indices;
  std::size_t position = 0;
  std::optional<std::size_t> texcoord0;
  std::vector<SkinSet> skinSets;
  // The POSITION displacement of each morph target; none: the target moves nothing.
  std::vector<std::optional<std::size_t>> targets;
  TextureTransform textureTransform;
};

struct Mesh {
  std::string name;
  std::vector<Primitive> primitives;
  std::vector<double> weights;
};

struct Node {
  std::string name;
  std::optional<std::size_t> mesh;
  std::optional<std::size_t> skin;
  std::vector<std::size_t> children;
  double translation[3] = {0.0, 0.0, 0.0};
  double rotation[4] = {0.0, 0.0, 0.0, 1.0};  // x, y, z, w; unit length
  double scale[3] = {1.0, 1.0, 1.0};
  std::optional<std::array<double, 16>> matrix;  // column-major
  std::vector<double> weights;
};

struct Skin {
  std::vector<std::size_t> joints;
  std::optional<std::size_t> inverseBindMatrices;
};

enum class Interpolation { Linear, Step, CubicSpline };
enum class TargetPath { Translation, Rotation, Scale, Weights };

struct AnimationSampler {
  std::size_t input = 0;
  std::size_t output = 0;
  Interpolation interpolation = Interpolation::Linear;
};

struct AnimationChannel {
  std::size_t sampler = 0;
  std::size_t node = 0;
  TargetPath path = TargetPath::Translation;
};

struct Animation {
  std::string name;
  std::vector<AnimationSampler> samplers;
  std::vector<AnimationChannel> channels;  // those that name a node
};

struct Document {
  std::vector<std::vector<std::uint8_t>> buffers;
  std::vector<BufferView> bufferViews;
  std::vector<Accessor> accessors;
  std::vector<Mesh> meshes;
  std::vector<Node> nodes;
  std::vector<Skin> skins;
  std::vector<Animation> animations;
  std::vector<std::vector<std::size_t>> scenes;  // each scene's root nodes
  std::optional<std::size_t> scene;
  // Numbers decoded from the accessors so far, against kMaxDecodedValues.
  mutable std::uint64_t valuesDecoded = 0;
};

}  // namespace converter::gltf
