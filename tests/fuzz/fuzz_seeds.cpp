// fuzz-seeds TARGET DIR: writes the starting corpus of a fuzz target into DIR,
// made by the project's own scene and map builders (and the converter, for models).
// fuzz-seeds --hard TARGET DIR: writes the target's known hard cases as hard-<what>
// files, the inputs kept under tests/fuzz/regressions/<target>/.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "baker/map/lightmap_page.h"
#include "common/console.h"
#include "common/host_file.h"
#include "converter/model/conversion.h"
#include "tools/chunkbuild/chunk.h"
#include "tools/chunkbuild/scene_chunks.h"
#include "tools/gltfbuild/gltf_builder.h"
#include "tools/mapbuild/map_builder.h"
#include "tools/scenegen/walker_scene.h"

using namespace common;
using namespace baker;

using namespace converter;

namespace {

using chunkbuild::Chunk;
namespace id = chunkbuild::id;

// A failure is printed here, so callers only pass it on: main ends with 1, ModelSeeds with an
// empty list.
bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  Status status = chunkbuild::WriteBytes(path, bytes);
  if (!status.ok()) std::fprintf(stderr, "fuzz-seeds: %s\n", status.message().c_str());
  return status.ok();
}

// Two seeds: the walker scene as the generator makes it, and a small hand-made scene that packs
// many material, mesh and track chunks together.
std::vector<std::vector<std::uint8_t>> SceneSeeds() {
  using namespace chunkbuild;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(scenegen::WalkerScene().bytes());
  const std::vector<Vec3> box = {{0, 0, 0},  {10, 0, 0},  {10, 10, 0},  {0, 10, 0},
                                 {0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}};
  // Only the bottom (vertices 0 to 3, z = 0) and the top (4 to 7, z = 10) get faces, two triangles
  // each.
  const std::vector<Tri> faces = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}};
  // Base and Target come from the same vertex and face lists, so the morph keys at 0 and 10 join
  // meshes of equal size. Two object nodes name Base, so one mesh is reached through two nodes.
  // The second rotation key sets two flag bits (0x0009) and carries two extra values to go with
  // them.
  const Chunk animated = Container(
      id::kMain,
      Container(id::kObjectMesh,
                Material("Red")
                    .child(ColourByte(id::kDiffuse, 255, 0, 0))
                    .child(Percent(id::kTransparency, 50))
                    .child(MapFile(id::kTextureMap, "red.bmp")),
                MeshObject("Base", box, faces)
                    .child(Container(id::kTriMesh, MappingList({{0, 0}, {1, 1}}),
                                     LocalAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}))),
                MeshObject("Target", box, faces)),
      Container(
          id::kKeyframer, Frames(0, 12),
          Node(id::kObjectNode, "Base")
              .child(Pivot(1, 2, 3))
              .child(Track(id::kPositionKeys, {{0, {0, 0, 0}}, {6, {5, 0, 1}}, {12, {0, 3, 0}}}, 2))
              .child(Track(id::kRotationKeys,
                           {{0, {0, 0, 0, 1}}, {12, {7, 0, 0, 1}, "", 0x0009, {0.5f, 0.25f}}}))
              .child(Track(id::kScaleKeys, {{0, {1, 1, 1}}}))
              .child(Track(id::kMorphKeys, {{0, {}, "Base"}, {10, {}, "Target"}}))
              .child(Track(id::kHideKeys, {{4}, {8}})),
          Node(id::kObjectNode, "Base", 0)
              .child(Track(id::kPositionKeys, {{0, {1, 1, 1}}}))
              .child(Track(id::kScaleKeys, {{0, {1, 1, 1}}})),
          Node(id::kCameraNode, "Cam")
              .child(Track(id::kPositionKeys, {{0, {0, 0, 0}}}))
              .child(Track(id::kFovTrack, {{0, {45}}}))
              .child(Track(id::kRollTrack, {{0, {0}}}))));
  seeds.push_back(animated.bytes());
  return seeds;
}

// MapHardCases picks these seeds by position: 0 must stay the empty map and 1 the filled map
// without a lightmap block. Add new seeds at the end.
std::vector<std::vector<std::uint8_t>> MapSeeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  mapbuild::Map empty;
  seeds.push_back(mapbuild::WriteMap(empty));

  mapbuild::Map map;
  mapbuild::Area& room = map.areas.emplace_back();
  room.entryCount = 2;
  room.wordCount = 3;
  mapbuild::AddRoom(room.ownSet, {0, 0, 0}, {60, 40, 50}, 20, 1);
  mapbuild::AddQuad(room.parts.emplace_back(), {10, 0, 10}, {30, 0, 10}, {30, 20, 10}, {10, 20, 10},
                    2, 0x20);
  mapbuild::Group& group = room.groups.emplace_back();
  mapbuild::AddTriangle(group.baseSet, {0, 0, 0}, {5, 0, 0}, {0, 5, 0}, 3);
  mapbuild::AddBox(group.furtherSets.emplace_back(), {20, 0, 20}, {30, 10, 30}, 10, 4);
  mapbuild::Object& object = map.objects.emplace_back();
  mapbuild::AddTriangle(object.setA, {40, 0, 10}, {50, 0, 10}, {40, 10, 10}, 5);
  mapbuild::AddQuad(object.setB, {40, 0, 20}, {50, 0, 20}, {50, 10, 20}, {40, 10, 20}, 6);
  mapbuild::AddQuad(object.setC, {40, 0, 30}, {50, 0, 30}, {50, 10, 30}, {40, 10, 30}, 7);
  map.lights.push_back(mapbuild::PointLight({30, 20, 25}, {1, 0.9f, 0.8f}, 1.0f));
  map.lights.push_back(mapbuild::DirectedLight({30, 35, 25}, {0, -1, 0}, {0.5f, 0.5f, 1}, 1.0f));
  seeds.push_back(mapbuild::WriteMap(map));

  // The same map with the lightmap block of an earlier bake: two pages.
  auto page = std::make_unique<LightmapPage>();
  // Integer division gives stretches of 700 equal texels: 0 to 699 are 0, 700 to 1399 are
  // 0x0A0B0C, the next 700 are 0x141618. The page thus encodes into long runs rather than one run
  // per texel, which keeps the seed small.
  for (int i = 0; i < kLightmapPageTexels; ++i) page->texels[i] = (i / 700) * 0x0A0B0Cu;
  // The block starts with its page count. Each page then adds its run count followed by that many
  // runs, so the count must be pushed before the runs. Both pages here hold the same texels.
  map.trailer = {2};
  for (int p = 0; p < 2; ++p) {
    const std::vector<TexelRun> runs = EncodeTexelRuns(*page);
    map.trailer.push_back(static_cast<std::uint32_t>(runs.size()));
    map.trailer.insert(map.trailer.end(), runs.begin(), runs.end());
  }
  seeds.push_back(mapbuild::WriteMap(map));
  return seeds;
}

// Model files written by the converter from the walker scene: one frame, and the
// first four frames of its walk (small enough for the fuzzer's input size).
std::vector<std::vector<std::uint8_t>> ModelSeeds(const std::string& dir) {
  std::vector<std::vector<std::uint8_t>> seeds;
  const std::string scene = dir + "/walker.3ds";
  // The converter loads scenes from a path, so the walker goes through a temporary file in dir. An
  // empty result means that nothing could be converted, and main reports that.
  if (!Write(scene, scenegen::WalkerScene().bytes())) return seeds;
  ConsoleBuffer console;
  Conversion conversion(console);
  std::uint32_t framesInFile = 0;
  if (!conversion.LoadScene(scene, framesInFile).ok()) return seeds;
  // One frame is saved as kind 2, more as kind 3. A scene of a single frame would give 1 in both
  // passes, and so two seeds of kind 2.
  for (std::uint32_t frames : {1u, std::min(framesInFile, 4u)}) {
    ModelMeasure measure{};
    std::string path;
    if (!conversion.MeasureFrames(frames, measure).ok() ||
        !conversion
             .SaveModel(dir, "walker",
                        {.modelKind = frames == 1 ? 2u : 3u,
                         .coverWithBoundingBox = true,
                         .frameCount = frames},
                        measure, path)
             .ok()) {
      // A failed pass only drops its own seed; the list ends up empty only when both fail.
      continue;
    }
    // The saved model is read back whole before it is deleted, so that dir keeps just the seed
    // files main writes afterwards.
    std::ifstream in(HostPath(path), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(HostPath(path).c_str());
  }
  std::remove(scene.c_str());
  return seeds;
}

// glTF scenes of every kind the reader takes, each as text and as a .glb: a skinned
// strip with two weight sets, a morphing fan with a sparse target, and quantized
// positions turned by cubic-spline and step keys.
std::vector<std::vector<std::uint8_t>> GltfSeeds() {
  using gltfbuild::GltfBuilder;
  using gltfbuild::Json;
  // Sized up front and never grown: the references taken into it below would dangle if a push_back
  // moved the elements.
  std::vector<GltfBuilder> scenes(3);

  GltfBuilder& skinned = scenes[0];
  const std::size_t strip = skinned.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, "VEC3");
  // Sixteen values make four per vertex for the strip's four vertices. Each joint index is 1, the
  // second entry of the skin's joints, which is node 2. The same accessors serve both sets, _0 and
  // _1.
  const std::size_t joints = skinned.UnsignedShorts(std::vector<std::uint16_t>(16, 1), "VEC4");
  const std::size_t weights = skinned.Floats(std::vector<float>(16, 0.2f), "VEC4");
  skinned.MeshNode({{"attributes",
                     {{"POSITION", strip},
                      {"JOINTS_0", joints},
                      {"WEIGHTS_0", weights},
                      {"JOINTS_1", joints},
                      {"WEIGHTS_1", weights}}},
                    {"mode", 5}},
                   {{"skin", 0}});
  // Nodes are numbered in the order they are added: the mesh node is 0, these two are 1 and 2. The
  // children, the scene's roots, the skin's joints and the animation channel name them by these
  // numbers, so a node inserted earlier would shift them all.
  skinned.Add("nodes", {{"children", {2}}, {"translation", {0, 1, 0}}});
  skinned.Add("nodes", {{"rotation", {0, 0, 0, 1}}});
  // Only node 1 becomes a further root; node 2 is reached as its child.
  skinned.json()["scenes"][0]["nodes"].push_back(1);
  // One column-major matrix per joint, in the order of the skin's joints. Each moves by -1 on y,
  // which undoes node 1's translation of +1; node 2 inherits that translation and adds none of its
  // own.
  const std::size_t inverse = skinned.Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,
                                              1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1},
                                             "MAT4");
  skinned.Add("skins", {{"joints", {1, 2}}, {"inverseBindMatrices", inverse}});
  // Node 2 turns from no rotation to 90 degrees about z at time 1 (0.7071 is the sine and cosine
  // of 45 degrees) and back at time 2.
  skinned.Channel(2, "rotation", {0, 1, 2}, {0, 0, 0, 1, 0, 0, 0.7071f, 0.7071f, 0, 0, 0, 1},
                  "VEC4");

  GltfBuilder& morph = scenes[1];
  const std::size_t fan = morph.Floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
  // Without a bufferView of its own the accessor starts as four zero vectors, and the sparse part
  // replaces one. Index 2 gets (0, 1, 0), so at full weight the fan's corner (1, 1, 0) moves to
  // (1, 2, 0). The second short in the index data is padding, as the count is 1.
  const std::size_t up = morph.Add(
      "accessors",
      {{"componentType", 5126},
       {"count", 4},
       {"type", "VEC3"},
       {"sparse",
        {{"count", 1},
         {"indices",
          {{"bufferView", morph.View(gltfbuild::U16Bytes({2, 0}))}, {"componentType", 5123}}},
         {"values", {{"bufferView", morph.View(gltfbuild::FloatBytes({0, 1, 0}))}}}}}});
  morph.MeshNode(
      {{"attributes", {{"POSITION", fan}}}, {"mode", 6}, {"targets", {{{"POSITION", up}}}}});
  morph.Channel(0, "weights", {0, 1}, {0, 1}, "SCALAR");

  GltfBuilder& quantized = scenes[2];
  // Core glTF allows only float positions; this extension is what permits the shorts below.
  quantized.json()["extensionsRequired"] = {"KHR_mesh_quantization"};
  // Normalized shorts map 32767 to 1.0, so the corners are (0, 0, 0), (1, 0, 0) and (0, 1, 0). The
  // texture coordinates do the same with 65535.
  const std::size_t positions = quantized.Accessor(
      gltfbuild::I16Bytes({0, 0, 0, 32767, 0, 0, 0, 32767, 0}), 5122, 3, "VEC3", true);
  const std::size_t uv = quantized.UnsignedShorts({0, 0, 65535, 0, 0, 65535}, "VEC2", true);
  // Three indices are counted; the fourth byte only pads the data to four bytes.
  const std::size_t indices =
      quantized.Accessor(gltfbuild::U8Bytes({0, 1, 2, 0}), 5121, 3, "SCALAR");
  // A scale of -1 on x mirrors the mesh in its rest pose, which reverses the winding of its
  // triangle.
  quantized.MeshNode(
      {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uv}}}, {"indices", indices}},
      {{"scale", {-1, 1, 1}}});
  // A cubic-spline key takes three vectors: in-tangent, value, out-tangent. Two keys therefore
  // need 18 numbers. With all tangents zero, the node eases from (0, 1, 0) at time 0 to (1, 0, 0)
  // at time 1.
  quantized.Channel(0, "translation", {0, 1},
                    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, "VEC3", "CUBICSPLINE");
  // A step key holds its value until the next one: the scale stays 1 until 0.5 and then jumps to
  // 2.
  quantized.Channel(0, "scale", {0, 0.5f}, {1, 1, 1, 2, 2, 2}, "VEC3", "STEP");

  std::vector<std::vector<std::uint8_t>> seeds;
  // Each scene gives two neighbouring seeds, text then binary, so six in all.
  for (const GltfBuilder& scene : scenes) {
    const std::string text = scene.Gltf();
    seeds.emplace_back(text.begin(), text.end());
    seeds.push_back(scene.Glb());
  }
  return seeds;
}

// Two roots, one root with a space in it, an empty file, and one line of 601 characters whose only
// space stands in the middle.
std::vector<std::vector<std::uint8_t>> ConfigSeeds() {
  auto text = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  return {text("C:\\Game\\\nD:\\Backup\n"), text("C:\\My Game\n"), text(""),
          text(std::string(300, 'x') + " " + std::string(300, 'y') + "\n")};
}

// --- Known hard cases ---------------------------------------------------------

using Named = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// Writes value in little-endian order, so 0x7FFFFFFF becomes FF FF FF 7F. A buffer that is too
// short grows with zeros, and a longer one keeps its other bytes. Passing bytes.size() as the
// offset therefore appends a word.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

Named SceneHardCases() {
  using namespace chunkbuild;
  const std::vector<Vec3> triangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  auto scene = [](const Chunk& objects, const Chunk& keyframer) {
    return Chunk(id::kMain).child(objects).child(keyframer).bytes();
  };
  Named cases;
  // The mesh has three vertices, so 2 is the highest index a face may use.
  cases.emplace_back(
      "face-index-ffff",
      scene(Container(id::kObjectMesh, MeshObject("Box", triangle, {{0, 1, 0xFFFF}})),
            Container(id::kKeyframer, Frames(0, 2), Node(id::kObjectNode, "Box"))));
  // A position track that claims 0x7FFFFFFF keys and holds one.
  const Chunk track = Chunk(id::kPositionKeys)
                          .u16(0)
                          .raw(Bytes(8, 0))
                          .u32(0x7FFFFFFF)
                          .u32(0)
                          .u16(0)
                          .floats({1, 2, 3});
  cases.emplace_back(
      "key-count-7fffffff",
      scene(Container(id::kObjectMesh, MeshObject("Box", triangle, {{0, 1, 2}})),
            Container(id::kKeyframer, Frames(0, 2), Node(id::kObjectNode, "Box").child(track))));
  // An Object Block that claims the chunk after its Object Mesh.
  Chunk block = ObjectBlock("A");
  const Bytes after = ObjectBlock("B").bytes();
  // A's length becomes its own size plus B's. B is written after the Object Mesh has closed, so A
  // claims to end past its parent yet still inside the file; a check against the file size alone
  // would not notice.
  block.length(static_cast<std::uint32_t>(block.bytes().size() + after.size()));
  cases.emplace_back(
      "chunk-past-parent",
      Chunk(id::kMain).child(Chunk(id::kObjectMesh).child(block)).raw(after).bytes());
  // The inner chunk starts at offset 6, behind the main chunk's header, and so claims to end at
  // 0xFFFFFFF6.
  cases.emplace_back("chunk-past-file",
                     Chunk(id::kMain).child(Chunk(0x1234).length(0xFFFFFFF0u)).bytes());
  // 65,535 vertices of 12 bytes would take 786,420 bytes; the list holds 12.
  cases.emplace_back(
      "vertex-count-ffff",
      Chunk(id::kMain)
          .child(
              Container(id::kObjectMesh,
                        ObjectBlock("Box").child(Container(
                            id::kTriMesh, Chunk(id::kVertexList).u16(0xFFFF).floats({1, 2, 3})))))
          .bytes());
  Chunk nested(id::kObjectMesh);
  // Each pass wraps the previous chunk in another, so a reader that recurses per level needs a
  // stack frame for each of them.
  for (int depth = 0; depth < 2000; ++depth) nested = Chunk(id::kObjectMesh).child(nested);
  cases.emplace_back("nested-2000-deep", Chunk(id::kMain).child(nested).bytes());
  // A chunk header is six bytes, a 16-bit id and a 32-bit length; this file ends halfway through
  // the length.
  cases.emplace_back("header-cut", Bytes{'M', 'M', 0x10, 0});
  return cases;
}

Named MapHardCases() {
  Named cases;
  const std::vector<std::vector<std::uint8_t>> seeds = MapSeeds();
  const std::vector<std::uint8_t>& map = seeds[1];  // one area, two lights, one object
  std::vector<std::uint8_t> bytes;
  // The area count is the first word of a map, and here it is the whole file.
  PutU32(bytes, 0, 0x7FFFFFFF);
  cases.emplace_back("area-count-7fffffff", bytes);
  bytes = map;
  PutU32(bytes, 4 + 144, 0xFFFFFFFF);  // the first area's entry count
  cases.emplace_back("entry-count-ffffffff", bytes);
  bytes = map;
  // Everything before the cut is well formed, so the reader runs out of data in the middle of a
  // valid map.
  bytes.resize(bytes.size() / 2);
  cases.emplace_back("cut-in-half", bytes);
  // An unbaked map followed by lightmap blocks that claim too much.
  bytes = seeds[0];
  PutU32(bytes, bytes.size(), 0x7FFFFFFF);
  cases.emplace_back("page-count-7fffffff", bytes);
  bytes = seeds[0];
  // One page, a count of 0x7FFFFFFF runs, and then a single run before the file ends.
  for (std::uint32_t word : {1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) PutU32(bytes, bytes.size(), word);
  cases.emplace_back("run-count-past-file", bytes);
  bytes = seeds[0];
  // Here both counts are true, one page with one run, so only the run word itself is extreme, with
  // all its bits set.
  for (std::uint32_t word : {1u, 1u, 0xFFFFFFFFu}) PutU32(bytes, bytes.size(), word);
  cases.emplace_back("run-past-page", bytes);
  return cases;
}

Named ConfigHardCases() {
  auto text = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  // The byte order mark is a literal of its own because a hex escape takes in every hex digit that
  // follows: joined, \xBF would swallow the C of the path. The case with NUL bytes passes its
  // length, 12, since a string built from the bare literal would stop at the first NUL, after five
  // characters.
  return {{"bom-and-crlf", text("\xEF\xBB\xBF"
                                "C:\\Game\r\nD:\\Backup\r\n")},
          {"nul-bytes", text(std::string("C:\\Ga\0me\n\0\0\n", 12))},
          {"root-of-100000", text(std::string(100000, 'r'))},
          {"only-whitespace", text("\r\n\t \v\f\n")}};
}

Named ModelHardCases() {
  Named cases;
  // The shared start of each case: a 456-byte header of zeros with the kind at 64 and the frame
  // count at 448. Frame data begins at 456.
  std::vector<std::uint8_t> header(456, 0);
  PutU32(header, 64, 2);  // the kind
  std::vector<std::uint8_t> bytes = header;
  // The file ends with the header, so not one of the claimed frames is there.
  PutU32(bytes, 448, 0xFFFFFFFF);  // frames claimed
  cases.emplace_back("frame-count-ffffffff", bytes);
  bytes = header;
  PutU32(bytes, 448, 1);
  // This offset is the end of the header, so the write extends the file into frame 0.
  PutU32(bytes, 456, 0x7FFFFFFF);  // faces of frame 0
  PutU32(bytes, 460, 3);
  cases.emplace_back("face-count-7fffffff", bytes);
  bytes = header;
  // A hundred bytes still include the kind at 64 but stop well before the frame count at 448.
  bytes.resize(100);
  cases.emplace_back("header-cut", bytes);
  return cases;
}

}  // namespace

// Exit codes: 0 when every file was written, 1 when a write or the model conversion failed, 2 for
// a wrong call or an unknown target.
int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--hard") {
    const std::string target = argv[2];
    Named cases;
    // fuzz-gltf has no hard cases, so with --hard it ends as an unknown target.
    if (target == "fuzz-3ds") {
      cases = SceneHardCases();
    } else if (target == "fuzz-mp1") {
      cases = MapHardCases();
    } else if (target == "fuzz-config") {
      cases = ConfigHardCases();
    } else if (target == "fuzz-mod") {
      cases = ModelHardCases();
    } else {
      std::fprintf(stderr, "fuzz-seeds: unknown target %s\n", target.c_str());
      return 2;
    }
    for (const auto& [name, bytes] : cases) {
      // The case's name becomes the file's name, so two cases of one target must not share one.
      if (!Write(std::string(argv[3]) + "/hard-" + name, bytes)) return 1;
    }
    return 0;
  }
  if (argc != 3) {
    std::fprintf(
        stderr,
        "usage: fuzz-seeds [--hard] fuzz-3ds|fuzz-mp1|fuzz-config|fuzz-mod|fuzz-gltf DIR\n");
    return 2;
  }
  const std::string target = argv[1];
  const std::string dir = argv[2];
  std::vector<std::vector<std::uint8_t>> seeds;
  if (target == "fuzz-3ds") {
    seeds = SceneSeeds();
  } else if (target == "fuzz-mp1") {
    seeds = MapSeeds();
  } else if (target == "fuzz-mod") {
    // dir is also the workspace for the temporary scene and models, which are gone again before
    // the seeds are written.
    seeds = ModelSeeds(dir);
    if (seeds.empty()) {
      std::fprintf(stderr, "fuzz-seeds: the walker scene did not convert\n");
      return 1;
    }
  } else if (target == "fuzz-config") {
    seeds = ConfigSeeds();
  } else if (target == "fuzz-gltf") {
    seeds = GltfSeeds();
  } else {
    std::fprintf(stderr, "fuzz-seeds: unknown target %s\n", target.c_str());
    return 2;
  }
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    // Files are numbered by position, so a second run overwrites the same names. For fuzz-gltf,
    // seed-0 is the skinned scene as text and seed-1 the same scene as .glb.
    if (!Write(dir + "/seed-" + std::to_string(i), seeds[i])) return 1;
  }
  return 0;
}
