#pragma once

// Builds small glTF files in code, for tests and fuzz seeds:
//
//   GltfBuilder gltf;
//   const auto positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
//   gltf.MeshNode({{"attributes", {{"POSITION", positions}}}});
//   std::string text = gltf.Gltf();   // or gltf.Glb()
//
// The data of every accessor goes into one buffer: a base64 data URI in Gltf(),
// the BIN chunk in Glb(). The JSON can be changed freely through json() before the
// file is made.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gltfbuild {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

class GltfBuilder {
 public:
  GltfBuilder();

  Json& json() { return json_; }

  // Appends bytes (padded to 4) to the buffer as a buffer view; gives its index.
  std::size_t View(const Bytes& data, std::uint32_t byteStride = 0);
  // An accessor over a new view of data.
  std::size_t Accessor(const Bytes& data, int componentType, std::size_t count, const char* type,
                       bool normalized = false);
  std::size_t Floats(const std::vector<float>& values, const char* type);
  std::size_t UnsignedShorts(const std::vector<std::uint16_t>& values, const char* type,
                             bool normalized = false);
  // Appends object to the array member table; gives its index.
  std::size_t Add(const char* table, Json object);

  // A mesh of one primitive, a node with it, and the node among the first scene's
  // roots; gives the node's index.
  std::size_t MeshNode(Json primitive, Json node = Json::object());
  // An animation sampler and its channel on node's path; gives the animation.
  std::size_t Channel(std::size_t node, const char* path, const std::vector<float>& times,
                      const std::vector<float>& values, const char* type,
                      const char* interpolation = "LINEAR");

  // The .gltf text, its buffer a data URI.
  std::string Gltf() const;
  // The .glb bytes: header, JSON chunk, BIN chunk.
  Bytes Glb() const;
  // The buffer's bytes as they stand.
  const Bytes& buffer() const { return buffer_; }

 private:
  Json json_;
  Bytes buffer_;
};

Bytes FloatBytes(const std::vector<float>& values);
Bytes U16Bytes(const std::vector<std::uint16_t>& values);
Bytes I16Bytes(const std::vector<std::int16_t>& values);
Bytes U8Bytes(const std::vector<std::uint8_t>& values);
std::string Base64(const Bytes& bytes);
// A .glb of the given JSON text and chunks after it (type, bytes), as they are.
Bytes GlbOf(const std::string& json, const std::vector<std::pair<std::uint32_t, Bytes>>& chunks);

}  // namespace gltfbuild
