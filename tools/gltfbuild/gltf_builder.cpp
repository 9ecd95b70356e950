/*
 * Builds a glTF document as a JSON tree and one growing byte buffer, then serialises both as text
 * or as a binary container. Data enters through View, which notes its offset and appends it; table
 * entries go in through Add, and the index it returns is how later objects name earlier ones, so
 * data must be added before the primitive or channel that uses it. The tree holds no "buffers"
 * entry of the builder's own: Gltf and Glb put one into a copy, so the builder can be extended and
 * written again.
 */
#include "tools/gltfbuild/gltf_builder.h"

#include <cstring>

namespace gltfbuild {

namespace {

// PutU32 writes the low byte first, so this lands in the file as 4A 53 4F 4E, the ASCII letters
// JSON.
constexpr std::uint32_t kChunkJson = 0x4E4F534A;
constexpr std::uint32_t kChunkBin = 0x004E4942;

// Shifting instead of copying memory gives little-endian output on every host: 12 becomes 0C 00 00
// 00.
void PutU32(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

template <class T>
Bytes RawBytes(const std::vector<T>& values) {
  Bytes bytes(values.size() * sizeof(T));
  // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

}  // namespace

Bytes FloatBytes(const std::vector<float>& values) {
  return RawBytes(values);
}
Bytes U16Bytes(const std::vector<std::uint16_t>& values) {
  return RawBytes(values);
}
Bytes I16Bytes(const std::vector<std::int16_t>& values) {
  return RawBytes(values);
}
Bytes U8Bytes(const std::vector<std::uint8_t>& values) {
  return values;
}

std::string Base64(const Bytes& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Each group of up to three bytes fills 24 bits from the top and gives four characters. Bytes
  // past the end stay zero bits and their characters become '=': the single byte 0x4D gives digits
  // 19 and 16, so "TQ==".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t bits = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) bits |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) bits |= bytes[i + 2];
    text += kDigits[(bits >> 18) & 63];
    text += kDigits[(bits >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(bits >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[bits & 63] : '=';
  }
  return text;
}

Bytes GlbOf(const std::string& json, const std::vector<std::pair<std::uint32_t, Bytes>>& chunks) {
  Bytes body;
  // A chunk has to end on a multiple of 4, and spaces after the JSON do not change its meaning.
  // The length written next counts them: 10 characters are stored as 12.
  std::string text = json;
  while (text.size() % 4 != 0) text += ' ';
  PutU32(body, static_cast<std::uint32_t>(text.size()));
  PutU32(body, kChunkJson);
  body.insert(body.end(), text.begin(), text.end());
  // Chunk data is written without padding, so its size should already be a multiple of 4. Glb
  // meets this because View pads the buffer after each append.
  for (const auto& [type, data] : chunks) {
    PutU32(body, static_cast<std::uint32_t>(data.size()));
    PutU32(body, type);
    body.insert(body.end(), data.begin(), data.end());
  }
  Bytes file = {'g', 'l', 'T', 'F'};
  PutU32(file, 2);
  // The total includes this 12-byte header. A 20-byte JSON text with no further chunks gives 12 +
  // 8 + 20 = 40.
  PutU32(file, static_cast<std::uint32_t>(12 + body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

GltfBuilder::GltfBuilder() {
  // Scene 0 exists from the start, with an empty node list, because MeshNode appends its node
  // there without checking.
  json_ = {{"asset", {{"version", "2.0"}}},
           {"scene", 0},
           {"scenes", Json::array({{{"nodes", Json::array()}}})}};
}

std::size_t GltfBuilder::View(const Bytes& data, std::uint32_t byteStride) {
  // The offset must be read before the bytes are appended. Padding follows each append, so a view
  // starts on a multiple of 4, and byteLength leaves the padding out: 5 bytes at offset 0 put the
  // next view at 8.
  Json view = {{"buffer", 0}, {"byteOffset", buffer_.size()}, {"byteLength", data.size()}};
  if (byteStride != 0) view["byteStride"] = byteStride;
  buffer_.insert(buffer_.end(), data.begin(), data.end());
  while (buffer_.size() % 4 != 0) buffer_.push_back(0);
  return Add("bufferViews", view);
}

std::size_t GltfBuilder::Accessor(const Bytes& data, int componentType, std::size_t count,
                                  const char* type, bool normalized) {
  Json accessor = {{"bufferView", View(data)},
                   {"componentType", componentType},
                   {"count", count},
                   {"type", type}};
  if (normalized) accessor["normalized"] = true;
  return Add("accessors", accessor);
}

std::size_t GltfBuilder::Floats(const std::vector<float>& values, const char* type) {
  const std::string t = type;
  // Counts are in elements, not floats: 9 floats as VEC3 make 3. A type not listed here is taken
  // as 4 wide, which is how VEC4 gets its width.
  const std::size_t width = t == "SCALAR" ? 1
                            : t == "VEC2" ? 2
                            : t == "VEC3" ? 3
                            : t == "MAT4" ? 16
                                          : 4;
  return Accessor(FloatBytes(values), 5126, values.size() / width, type);
}

std::size_t GltfBuilder::UnsignedShorts(const std::vector<std::uint16_t>& values, const char* type,
                                        bool normalized) {
  const std::string t = type;
  const std::size_t width = t == "SCALAR" ? 1 : t == "VEC2" ? 2 : t == "VEC3" ? 3 : 4;
  return Accessor(U16Bytes(values), 5123, values.size() / width, type, normalized);
}

std::size_t GltfBuilder::Add(const char* table, Json object) {
  // Indexing creates a missing key as null, which then becomes an empty array, so a table appears
  // in the output only once something is added to it.
  Json& array = json_[table];
  if (!array.is_array()) array = Json::array();
  array.push_back(std::move(object));
  return array.size() - 1;
}

std::size_t GltfBuilder::MeshNode(Json primitive, Json node) {
  // The mesh goes in first because the node needs its index; a "mesh" key already in node is
  // overwritten.
  const std::size_t mesh = Add("meshes", {{"primitives", Json::array({std::move(primitive)})}});
  node["mesh"] = mesh;
  const std::size_t index = Add("nodes", std::move(node));
  json_["scenes"][0]["nodes"].push_back(index);
  return index;
}

std::size_t GltfBuilder::Channel(std::size_t node, const char* path,
                                 const std::vector<float>& times, const std::vector<float>& values,
                                 const char* type, const char* interpolation) {
  const std::size_t input = Floats(times, "SCALAR");
  const std::size_t output = Floats(values, type);
  // Every call makes an animation of its own with a single sampler, so the channel's sampler index
  // is 0 however many animations exist.
  const Json sampler = {{"input", input}, {"output", output}, {"interpolation", interpolation}};
  const Json channel = {{"sampler", 0}, {"target", {{"node", node}, {"path", path}}}};
  return Add("animations",
             {{"samplers", Json::array({sampler})}, {"channels", Json::array({channel})}});
}

std::string GltfBuilder::Gltf() const {
  Json json = json_;
  // glTF does not allow a buffer of zero length, so a document without data gets no "buffers"
  // entry at all.
  if (!buffer_.empty()) {
    json["buffers"] =
        Json::array({{{"byteLength", buffer_.size()},
                      {"uri", "data:application/octet-stream;base64," + Base64(buffer_)}}});
  }
  return json.dump();
}

Bytes GltfBuilder::Glb() const {
  Json json = json_;
  std::vector<std::pair<std::uint32_t, Bytes>> chunks;
  if (!buffer_.empty()) {
    // A first buffer without a uri is how a .glb refers to its BIN chunk, so the two are added
    // together or not at all.
    json["buffers"] = Json::array({{{"byteLength", buffer_.size()}}});
    chunks.emplace_back(kChunkBin, buffer_);
  }
  return GlbOf(json.dump(), chunks);
}

}  // namespace gltfbuild
