// Malformed glTF files: each is refused with one line that names the file and what
// is wrong (the JSON path, the accessor or the byte offset), and leaves no scene.
#include <gtest/gtest.h>

#include <functional>

#include "tests/converter/gltf/gltf_fixture.h"

using common::ConsoleBuffer;
using converter::Conversion;
using gltfbuild::Bytes;
using gltfbuild::GltfBuilder;
using gltfbuild::Json;
using namespace gltftest;

namespace {

// A triangle with indices and one translation channel, as a builder to spoil.
GltfBuilder ValidScene() {
  // The rows of BadFiles rely on the numbering made here: accessor 0 holds positions, 1 indices, 2
  // the key times and 3 the translations, and there is one node and one mesh. Adding or reordering
  // calls changes the indices in the expected messages.
  GltfBuilder gltf;
  const std::size_t positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const std::size_t indices = gltf.UnsignedShorts({0, 1, 2}, "SCALAR");
  gltf.MeshNode({{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
  gltf.Channel(0, "translation", {0, 1}, {0, 0, 0, 1, 0, 0}, "VEC3");
  return gltf;
}

// Parses the valid scene, lets spoil change the JSON tree and writes it out again, so the result
// is still well-formed JSON and differs from a loadable file only in what spoil did.
std::string Text(const std::function<void(Json&)>& spoil) {
  GltfBuilder gltf = ValidScene();
  Json json = Json::parse(gltf.Gltf());
  spoil(json);
  return json.dump();
}

// Adds an extras member holding depth nested arrays. The last character of the text must be the
// closing brace of the root object: it is cut off and put back after the new member.
std::string Deep(int depth) {
  std::string nested(static_cast<std::size_t>(depth), '[');
  nested += std::string(static_cast<std::size_t>(depth), ']');
  std::string text = ValidScene().Gltf();
  return text.substr(0, text.size() - 1) + ",\"extras\":" + nested + "}";
}

// In a .glb header the version starts at byte 4 and the total length at byte 8, both
// little-endian. Only the low byte of each is written, so version must fit in a byte and
// lengthChange is added without a carry.
Bytes GlbWithHeader(std::uint32_t version, std::uint32_t lengthChange) {
  Bytes glb = ValidScene().Glb();
  glb[4] = static_cast<std::uint8_t>(version);
  glb[8] = static_cast<std::uint8_t>(glb[8] + lengthChange);
  return glb;
}

struct BadFile {
  const char* what;
  // The whole file. A row that gives a plain literal must not contain a zero byte, because the
  // conversion from a C string stops there; binary rows go through Str, which keeps zeros.
  std::string bytes;
  const char* message;  // part of the one line
};

std::string Str(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<BadFile> BadFiles() {
  // Bytes 12 to 15 hold the first chunk's length. With its two low bytes at 0xFF it is at least
  // 65535, far more than this small file holds.
  Bytes longChunk = ValidScene().Glb();
  longChunk[12] = 0xFF;
  longChunk[13] = 0xFF;
  // Bytes 16 to 19 hold the first chunk's type, so this turns a JSON chunk into a BIN chunk and
  // leaves its length valid.
  Bytes binFirst = gltfbuild::GlbOf("{}", {});
  binFirst[16] = 'B';
  binFirst[17] = 'I';
  binFirst[18] = 'N';
  binFirst[19] = 0;
  // The second channel appends its key times as accessor 4. Times 0, 2, 1 go wrong at key 2, whose
  // 1 is less than the 2 before it.
  GltfBuilder backwards = ValidScene();
  backwards.Channel(0, "scale", {0, 2, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, "VEC3");
  // The bad value travels in the binary buffer because JSON has no way to write NaN. Accessor 0
  // keeps its count and type and is only pointed at the new view; float 3 is the x of element 1,
  // which is the element the message must name.
  GltfBuilder nan = ValidScene();
  nan.json()["accessors"][0]["bufferView"] = nan.View(
      gltfbuild::FloatBytes({0, 0, 0, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 1, 0}));
  // Where a message carries a number, it follows from the row. Counting from 0, the stray 1 in
  // {"asset" 1} is byte 9. A count of 4 positions needs 48 bytes where the view was filled with
  // 36. CUBICSPLINE needs three outputs per key, so 2 keys want 6 elements and find 2.
  return {
      {"text that is not JSON", "{\"asset\": [1, 2", "is not JSON"},
      {"a JSON fault's byte offset", "{\"asset\" 1}", "(byte 9)"},
      {"nesting too deep", Deep(200), "nests its JSON deeper than 64 levels"},
      {"JSON that is not an object", "{}", "asset is missing"},
      {"another glTF version", Text([](Json& j) { j["asset"]["version"] = "1.0"; }),
       "asset.version is 1.0"},
      {"a required extension the reader lacks",
       Text([](Json& j) { j["extensionsRequired"] = {"KHR_draco_mesh_compression"}; }),
       "requires the extension KHR_draco_mesh_compression"},
      {"an accessor past its view", Text([](Json& j) { j["accessors"][0]["count"] = 4; }),
       "accessors[0] reads past the end of bufferViews[0]"},
      {"an offset that would overflow",
       Text([](Json& j) { j["accessors"][0]["byteOffset"] = 18446744073709551000ull; }),
       "accessors[0].byteOffset is 18446744073709551000, more than"},
      {"a view past its buffer", Text([](Json& j) { j["bufferViews"][0]["byteLength"] = 4096; }),
       "bufferViews[0] (bytes 0 to 4096) runs past the end of its buffer"},
      {"indices that are not integers",
       Text([](Json& j) { j["meshes"][0]["primitives"][0]["indices"] = 2; }),
       "accessors[2] does not hold unsigned integers"},
      {"a mesh that is not there", Text([](Json& j) { j["nodes"][0]["mesh"] = 5; }),
       "nodes[0].mesh is 5, but there are only 1"},
      {"a node that is its own child", Text([](Json& j) { j["nodes"][0]["children"] = {0}; }),
       "nodes[0] is its own child"},
      {"a cycle of nodes", Text([](Json& j) {
         // The node pushed next becomes node 1, so 0 and 1 are each other's child.
         j["nodes"][0]["children"] = {1};
         j["nodes"].push_back({{"children", {0}}});
       }),
       "is its own ancestor"},
      {"a node with two parents", Text([](Json& j) {
         // The two new nodes get the indices 1 and 2, and both claim node 0.
         j["nodes"].push_back({{"children", {0}}});
         j["nodes"].push_back({{"children", {0}}});
       }),
       "nodes[0] is a child of both nodes[1] and nodes[2]"},
      {"a rotation of no length", Text([](Json& j) {
         // A quaternion of length 0 cannot be normalised, so it gives no rotation.
         j["nodes"][0]["rotation"] = {0, 0, 0, 0};
       }),
       "nodes[0].rotation is not a rotation"},
      {"a buffer that climbs out of its folder",
       Text([](Json& j) { j["buffers"][0]["uri"] = "../secret.bin"; }),
       "buffers[0].uri ../secret.bin is not a file name beside the glTF file"},
      {"a buffer on another scheme",
       Text([](Json& j) { j["buffers"][0]["uri"] = "https://example.com/a.bin"; }),
       "is not a file name beside the glTF file"},
      {"a buffer file that is missing",
       Text([](Json& j) { j["buffers"][0]["uri"] = "missing.bin"; }), "cannot be opened"},
      {"a data URI that is not base64",
       Text([](Json& j) { j["buffers"][0]["uri"] = "data:application/octet-stream,abc"; }),
       "buffers[0].uri is a data URI that is not base64"},
      {"a buffer shorter than its length",
       Text([](Json& j) { j["buffers"][0]["byteLength"] = 100000; }),
       "fewer than its byteLength 100000"},
      {"key times that go back", Str(backwards.Glb()),
       "accessors[4]: key time 2 is negative or before the one it follows"},
      {"outputs that do not match the keys",
       Text([](Json& j) { j["animations"][0]["samplers"][0]["interpolation"] = "CUBICSPLINE"; }),
       "holds 2 elements for 2 keys"},
      {"an unknown interpolation",
       Text([](Json& j) { j["animations"][0]["samplers"][0]["interpolation"] = "BEZIER"; }),
       "animations[0].samplers[0].interpolation is BEZIER"},
      {"a position that is not finite", Str(nan.Glb()),
       "accessors[0]: element 1 is not a finite number"},
      {"a .glb of version 1", Str(GlbWithHeader(1, 0)), "is a .glb of version 1, not 2 (byte 4)"},
      {"a .glb longer than its file", Str(GlbWithHeader(2, 4)), "(byte 8)"},
      {"a .glb chunk past the end", Str(longChunk), "runs past the file's end (byte 12)"},
      {"a .glb without JSON first", Str(binFirst), "first chunk is not JSON (byte 12)"},
      {"a .glb cut in its header", "glTF\x02", "is a .glb cut short in its header"},
      {"one large accessor read by many primitives", Text([](Json& j) {
         // The accessor has no bufferView, so a tiny file can claim 5000000 * 3 = 15000000
         // numbers. One reading stays under the limit of 134217728; the ninth brings the sum to
         // 135000000, so the limit must count each reading and not each accessor.
         j["accessors"].push_back({{"componentType", 5126}, {"count", 5000000}, {"type", "VEC3"}});
         // The size less one is the index of the accessor just pushed.
         const Json primitive = {{"attributes", {{"POSITION", j["accessors"].size() - 1}}},
                                 {"indices", 1}};
         for (int i = 0; i < 10; ++i) j["meshes"][0]["primitives"].push_back(primitive);
       }),
       "the file's accessors decode to more than 134217728 numbers"},
  };
}

}  // namespace

TEST(GltfBadInputTest, EachFaultIsOneLineNamingTheFileAndWhereItLies) {
  ScratchDir dir;
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.what);
    // The same name is used for text and .glb rows alike, since the content decides how a file is
    // read. Each row overwrites the file of the row before.
    const std::string path = WriteBytes(dir, "bad.gltf", bad.bytes);
    ConsoleBuffer console;
    Conversion conversion(console);
    // Starts at a value other than 0, so the check below proves that a failed load resets it.
    std::uint32_t frames = 9;
    const common::Status loaded = conversion.LoadScene(path, frames);
    ASSERT_FALSE(loaded.ok());
    // A broken file must not be reported as a sound scene that merely lacks frames, which a caller
    // could go on to use as a static scene.
    EXPECT_FALSE(conversion.SceneWithoutFrames());
    // rfind with position 0 can match only at the start, so this checks that the message begins
    // with the path.
    EXPECT_EQ(loaded.message().rfind(path + ": ", 0), 0u) << loaded.message();
    EXPECT_NE(loaded.message().find(bad.message), std::string::npos) << loaded.message();
    EXPECT_EQ(loaded.message().find('\n'), std::string::npos) << loaded.message();
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(conversion.store().objectCount, 0);
  }
}

TEST(GltfBadInputTest, AnIndexPastTheVerticesNamesThePrimitiveAndTheIndex) {
  ScratchDir dir;
  GltfBuilder gltf;
  const std::size_t positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // Three vertices allow the indices 0 to 2. The third entry, which is index 2 counted from 0,
  // holds 7, and the message must give both numbers.
  const std::size_t indices = gltf.UnsignedShorts({0, 1, 7}, "SCALAR");
  gltf.MeshNode({{"attributes", {{"POSITION", positions}}}, {"indices", indices}});
  ConsoleBuffer console;
  Conversion conversion(console);
  std::uint32_t frames = 0;
  const common::Status loaded =
      conversion.LoadScene(WriteBytes(dir, "index.glb", gltf.Glb()), frames);
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.message().find("meshes[0].primitives[0]: index 2 is 7, past its 3 vertices"),
            std::string::npos)
      << loaded.message();
}
