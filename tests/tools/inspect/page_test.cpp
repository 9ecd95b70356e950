// The 3D pages of mp1-info and mod-info: their data read back as the page's script
// reads it, the map view's start, and the pages the commands write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "converter/model/model_reader.h"
#include "tests/common/scratch_dir.h"
#include "tests/converter/model/scene_fixture.h"
#include "tests/tools/inspect/inspect_fixture.h"
#include "tools/inspect/html_page.h"
#include "tools/inspect/info_commands.h"
#include "tools/inspect/map_inspect.h"
#include "tools/inspect/model_inspect.h"

using namespace baker;

namespace {

using inspect_test::BakeMapFile;
using inspect_test::LineCount;
using inspect_test::RunCommand;

// Builds maps and models in code, writes them to a scratch directory, loads them back and compares
// the generated pages with the loaded data. A page carries two script blocks: Block cuts one out
// by its id, FromBase64 turns the data block into bytes, and Reader walks those bytes as typed
// values. Reader keeps a single position, so a test must read in the order the page was written,
// and a final left() of 0 shows that nothing remains unread. The command tests run mp1-info and
// mod-info and check exit codes, messages and the presence of the page.
std::vector<std::uint8_t> FromBase64(const std::string& text) {
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> bytes;
  std::uint32_t word = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    // Old bits are never masked out: they shift off the top of the unsigned word, and at most six
    // of the low bits still wait to be used.
    word = (word << 6) | static_cast<std::uint32_t>(digits.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // The cast keeps the low 8 bits, so bits already output fall away. For "Zg==" the digits 25
      // and 32 give 1632 with 12 bits; shifting by 4 leaves 102, which is 'f'.
      bytes.push_back(static_cast<std::uint8_t>(word >> bits));
    }
  }
  return bytes;
}

// The text of the page's script block with the given id.
std::string Block(const std::string& page, const std::string& id) {
  const std::string open = "id=\"" + id + "\">";
  const std::size_t start = page.find(open);
  // A missing block reads as empty text, so the comparison in the calling test fails instead of
  // the search running on from a bad position.
  if (start == std::string::npos) return {};
  // The first closing tag after the start is the right one because JsonString escapes angle
  // brackets and base64 has none.
  const std::size_t end = page.find("</script>", start);
  return page.substr(start + open.size(), end - start - open.size());
}

// Reads the page's data in order, as its script does.
class Reader {
 public:
  explicit Reader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  template <typename T>
  T Next() {
    T value{};
    // Copying the bytes avoids alignment trouble and takes the host's byte order, which has to be
    // little-endian to match the page's data.
    if (at_ + sizeof(T) <= bytes_.size()) std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    // The position advances even past the end. Such a read yields zero, and left() then wraps
    // around to a huge number, so a block that is too short fails the check for 0.
    at_ += sizeof(T);
    return value;
  }
  // count values of T, then on to the next multiple of 4 bytes.
  template <typename T>
  std::vector<T> Array(std::size_t count) {
    std::vector<T> values(count);
    for (T& v : values) v = Next<T>();
    // Rounding counts from the start of the data, not of the array: five bytes read from position
    // 24 end at 29, and the next value starts at 32.
    at_ = (at_ + 3) / 4 * 4;
    return values;
  }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

TEST(HtmlPage, TextForThePageIsEscaped) {
  // The lengths 0 to 4 cover each padding case, and the last entry needs the digit '/' and bytes
  // above 127. Lengths come from strlen, so no input may contain a NUL.
  const std::pair<const char*, const char*> base64[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\x01", "//4B"},
  };
  for (const auto& [text, expected] : base64) {
    EXPECT_EQ(inspect::Base64(std::vector<std::uint8_t>(text, text + std::strlen(text))), expected);
  }
  // Angle brackets must be escaped, or "</script>" inside a string would end the page's script
  // block early. The non-ASCII letter passes through unchanged.
  EXPECT_EQ(inspect::JsonString("a\"b\\c</script>\n\x01 é"),
            "\"a\\\"b\\\\c\\u003c/script\\u003e\\u000a\\u0001 é\"");

  // Markers inside what is put in are left alone.
  inspect::PageData data;
  data.U8s({1, 2, 3});
  data.U32(0x01020304);
  const std::string page =
      inspect::AssemblePage(inspect::PageKind::Map, "a <b> @INFO@", "{\"x\":\"@DATA@\"}", data);
  EXPECT_NE(page.find("<title>a &lt;b&gt; @INFO@</title>"), std::string::npos);
  EXPECT_EQ(Block(page, "page-info"), "{\"x\":\"@DATA@\"}");
  // The three single bytes are filled up with one zero to a multiple of four, then 0x01020304
  // follows with its low byte first.
  EXPECT_EQ(FromBase64(Block(page, "page-data")),
            (std::vector<std::uint8_t>{1, 2, 3, 0, 4, 3, 2, 1}));
  EXPECT_EQ(page.find("@WEBGL@"), std::string::npos);
  EXPECT_EQ(page.find("@SCRIPT@"), std::string::npos);
}

// A room of 400 x 160 x 400 lit from inside, with a pillar near its first light
// at (100, 120, 100) and a second light across the room.
mapbuild::Map RoomMap() {
  mapbuild::Map map;
  mapbuild::Area& area = map.areas.emplace_back();
  mapbuild::AddRoom(area.ownSet, {0, 0, 0}, {400, 160, 400}, 80, 1);
  // The pillar reaches from floor to ceiling, so a view cannot pass over it; it has to go around.
  mapbuild::AddBox(area.parts.emplace_back(), {130, 0, 60}, {160, 160, 90}, 80, 2);
  map.lights.push_back(mapbuild::PointLight({100, 120, 100}, {1, 0.9f, 0.8f}, 30));
  map.lights.push_back(mapbuild::PointLight({300, 120, 300}, {0.8f, 0.9f, 1}, 30));
  return map;
}

TEST(MapPage, StartsInsideTheRoomLookingAtTheFirstLight) {
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  ASSERT_TRUE(mapbuild::WriteMapFile(RoomMap(), path).ok());
  auto map = std::make_unique<MapData>();
  map->SetFileName(path.c_str());
  ASSERT_TRUE(map->Load().ok());

  const inspect::MapStartView view = inspect::StartView(*map);
  const inspect::Vec3 eye = view.eye;
  EXPECT_GT(eye.x, 0);
  EXPECT_LT(eye.x, 400);
  EXPECT_GT(eye.z, 0);
  EXPECT_LT(eye.z, 400);
  // The room is 160 high, so the middle is 80.
  EXPECT_FLOAT_EQ(eye.y, 80);  // halfway between floor and ceiling
  // Far from the light, out of the pillar's way.
  const inspect::Vec3 light{100, 120, 100};
  const inspect::Vec3 toLight = inspect::Sub(light, eye);
  EXPECT_GT(std::hypot(toLight.x, toLight.z), 150);
  // The pillar covers x 130 to 160 and z 60 to 90; the check adds a margin of 20 on each side.
  EXPECT_FALSE(eye.x > 110 && eye.x < 180 && eye.z > 40 && eye.z < 110);
  // Turned to the light, looking half as steeply as the light stands.
  EXPECT_NEAR(inspect::Dot(view.forward, view.forward), 1, 1e-6);
  const float across = std::hypot(toLight.x, toLight.z);
  // Both sides are multiplied out from forward.x / its horizontal length = toLight.x / across.
  // Scaling the tolerance by across lets forward.x be off by 0.01 at any distance.
  EXPECT_NEAR(view.forward.x * across, toLight.x * std::hypot(view.forward.x, view.forward.z),
              1e-2 * across);
  // With the eye at 80 the light stands 40 higher, so at a horizontal distance of 200 its slope is
  // 0.2 and the view's has to be 0.1.
  EXPECT_NEAR(view.forward.y / std::hypot(view.forward.x, view.forward.z), toLight.y / across / 2,
              1e-4);

  // A map without lights looks toward -z from the middle of its faces.
  map->lights.clear();
  const inspect::MapStartView dark = inspect::StartView(*map);
  EXPECT_FLOAT_EQ(dark.eye.x, 200);
  EXPECT_FLOAT_EQ(dark.eye.y, 80);
  EXPECT_FLOAT_EQ(dark.forward.z, -1);
}

TEST(MapPage, LargeRoomsMapStandsOnYAndStartsInsideARoom) {
  mapbuild::Map built = mapbuild::RoomsMap(4, 4);
  mapbuild::StandOnY(built);
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  ASSERT_TRUE(mapbuild::WriteMapFile(built, path).ok());
  auto map = std::make_unique<MapData>();
  map->SetFileName(path.c_str());
  ASSERT_TRUE(map->Load().ok());
  // The floor (the first face of the first room) lies at y = 0, lit from above.
  const PolygonSet& own = map->areas[0]->ownSet;
  inspect::Vec3 corners[3];
  for (int c = 0; c < 3; ++c) {
    const float* p = own.vertices[own.faces[0].corners[c]].position;
    corners[c] = {p[0], p[1], p[2]};
    EXPECT_EQ(p[1], 0.0f);
  }
  // The order of the corners decides which side a face shows: with the opposite order this cross
  // product would point down and y would be negative.
  EXPECT_GT(
      inspect::Cross(inspect::Sub(corners[1], corners[0]), inspect::Sub(corners[2], corners[0])).y,
      0.0f);
  // Every light below the ceiling of 160, inside its room.
  for (const MapLight& light : map->lights) {
    const inspect::Vec3 at = inspect::LightWorldPosition(light);
    EXPECT_GT(at.y, 80.0f);
    EXPECT_LT(at.y, 160.0f);
  }
  const inspect::MapStartView view = inspect::StartView(*map);
  EXPECT_FLOAT_EQ(view.eye.y, 80.0f);  // between floor and ceiling
}

TEST(MapPage, HoldsEveryFaceItsPageAndThePagesTexels) {
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  mapbuild::Map built = RoomMap();
  // A face with a corner at no finite place is left out; an unlit set is drawn grey.
  mapbuild::AddTriangle(built.areas[0].parts[0], {NAN, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1);
  mapbuild::AddQuad(built.areas[0].groups.emplace_back().baseSet, {0, 1, 0}, {0, 1, 10},
                    {10, 1, 10}, {10, 1, 0}, 1);
  BakeMapFile(built, path);
  auto map = std::make_unique<MapData>();
  map->SetFileName(path.c_str());
  ASSERT_TRUE(map->Load().ok());
  // Starts as false so that the later check can only pass if the read set it.
  bool baked = false;
  ASSERT_TRUE(ReadLightmapBlock(*map, baked).ok());
  ASSERT_TRUE(baked);

  std::int64_t leftOut = 0;
  const std::string page = inspect::MapPage(*map, "map01.mp1", leftOut);
  EXPECT_EQ(leftOut, 1);
  std::int64_t again = 0;
  EXPECT_EQ(inspect::MapPage(*map, "map01.mp1", again), page);  // the same bytes every time
  EXPECT_EQ(page.find("http"), std::string::npos);              // nothing to fetch

  const std::size_t roomFaces = map->areas[0]->ownSet.faces.size();
  // The triangle with the NaN corner is still stored in the loaded part, so it is subtracted here.
  // It was added after the box, so the pillar's faces keep their indices.
  const std::size_t pillarFaces = map->areas[0]->parts[0].set.faces.size() - 1;
  const std::size_t faces = roomFaces + pillarFaces + 1;
  // The number after each set name is 1 for a lit set and 0 for an unlit one. The quad is the one
  // unlit face, hence faces - 1.
  EXPECT_EQ(Block(page, "page-info"),
            "{\"name\":\"map01.mp1\",\"faces\":" + std::to_string(faces) +
                ",\"litFaces\":" + std::to_string(faces - 1) +
                ",\"facesLeftOut\":1,\"pages\":" + std::to_string(map->pageCount) +
                ",\"pageSide\":128,\"sets\":[[\"area 0 own set\",1],[\"area 0 part 0\",1],"
                "[\"area 0 group 0 base set\",0]]}");

  Reader data(FromBase64(Block(page, "page-data")));
  EXPECT_EQ(data.Next<std::uint32_t>(), static_cast<std::uint32_t>(map->pageCount));
  EXPECT_EQ(data.Next<std::uint32_t>(), 3u);  // sets
  // The counts are asserted because they size every array read below; a wrong one would shift all
  // later reads.
  ASSERT_EQ(data.Next<std::uint32_t>(), faces);
  ASSERT_EQ(data.Next<std::uint32_t>(), 4 * faces);  // every face here has four corners
  EXPECT_EQ(data.Next<std::uint32_t>(), 2u);         // lights
  // Twelve floats: the lowest and highest corner of the map, then the eye and the forward
  // direction of the start view.
  const std::vector<float> box = data.Array<float>(12);
  EXPECT_EQ(std::vector<float>(box.begin(), box.begin() + 6),
            (std::vector<float>{0, 0, 0, 400, 160, 400}));
  const inspect::MapStartView start = inspect::StartView(*map);
  EXPECT_EQ(std::vector<float>(box.begin() + 6, box.end()),
            (std::vector<float>{start.eye.x, start.eye.y, start.eye.z, start.forward.x,
                                start.forward.y, start.forward.z}));
  // One byte per face gives its number of corners, and Array then skips the padding before the
  // next array.
  EXPECT_EQ(data.Array<std::uint8_t>(faces), std::vector<std::uint8_t>(faces, 4));
  const std::vector<std::uint32_t> sets = data.Array<std::uint32_t>(faces);
  const std::vector<std::uint32_t> numbers = data.Array<std::uint32_t>(faces);
  const std::vector<std::uint16_t> pages = data.Array<std::uint16_t>(faces);
  const std::vector<float> positions = data.Array<float>(4 * faces * 3);
  const std::vector<float> coords = data.Array<float>(4 * faces * 2);
  // The last face: the unlit quad, without a page.
  EXPECT_EQ(sets.back(), 2u);
  EXPECT_EQ(numbers.back(), 0u);
  // 0xFFFF stands for no page.
  EXPECT_EQ(pages.back(), 0xFFFF);
  // The last quad's corners are the final four, so 4 * faces - 2 is its third corner, (10, 1, 10),
  // and the + 2 picks z.
  EXPECT_EQ(positions[(4 * faces - 2) * 3 + 2], 10.0f);
  // The pillar's faces after the room's, each with its own page and coordinates.
  const common::MapFace& pillar = map->areas[0]->parts[0].set.faces[2];
  const std::size_t f = roomFaces + 2;
  EXPECT_EQ(sets[f], 1u);
  EXPECT_EQ(numbers[f], 2u);
  EXPECT_EQ(pages[f], static_cast<std::uint16_t>(pillar.lightmapPage));
  for (int c = 0; c < 4; ++c) {
    // Coordinates lie as pairs per corner: corner 3 of face 10 starts at (4 * 10 + 3) * 2 = 86.
    EXPECT_EQ(coords[(4 * f + static_cast<std::size_t>(c)) * 2], pillar.lightmapCoords[c][0]);
    EXPECT_EQ(coords[(4 * f + static_cast<std::size_t>(c)) * 2 + 1], pillar.lightmapCoords[c][1]);
  }
  // Each light takes seven floats, of which the first three are its position. The second light has
  // to be read as well to reach the texels.
  const std::vector<float> lights = data.Array<float>(7);
  EXPECT_EQ(std::vector<float>(lights.begin(), lights.begin() + 3),
            (std::vector<float>{100, 120, 100}));
  (void)data.Array<float>(7);
  const std::size_t texels = std::size_t{128} * 128;
  for (std::int32_t p = 0; p < map->pageCount; ++p) {
    const std::vector<std::uint8_t> rgb = data.Array<std::uint8_t>(texels * 3);
    // A step of 97 shares no factor with the side of 128, so the samples move across columns as
    // well as rows; 169 texels are compared per page.
    for (std::size_t t = 0; t < texels; t += 97) {
      const std::uint32_t texel = map->pages[static_cast<std::size_t>(p)].texels[t];
      // The page keeps three bytes per texel, lowest first, and drops the top byte.
      ASSERT_EQ(rgb[3 * t], texel & 0xFF);
      ASSERT_EQ(rgb[3 * t + 1], (texel >> 8) & 0xFF);
      ASSERT_EQ(rgb[3 * t + 2], (texel >> 16) & 0xFF);
    }
  }
  EXPECT_EQ(data.left(), 0u);
}

TEST(MapPage, Mp1InfoWritesThePageOnlyForAGoodMap) {
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  const std::string html = dir.pathText() + "/map01.html";
  BakeMapFile(RoomMap(), path);
  const auto run = RunCommand(inspect::RunMp1Info, {path, "--html", html});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("wrote the 3D page of the map to "), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(html));
  // Removed so that the check after the failing run cannot find the page of this one.
  std::filesystem::remove(html);

  std::vector<std::uint8_t> bytes = mapbuild::WriteMap(RoomMap());
  // Three missing bytes at the end are enough to make the map unreadable.
  bytes.resize(bytes.size() - 3);
  const std::string cut = dir.pathText() + "/cut.mp1";
  ASSERT_TRUE(mapbuild::WriteBytes(bytes, cut).ok());
  const auto bad = RunCommand(inspect::RunMp1Info, {cut, "--html", html});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(LineCount(bad.err), 1);
  // Position 0 means the message starts with this text.
  EXPECT_EQ(bad.err.find("mp1-info: cannot read map "), 0u) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(html));

  // An option without its value gives exit code 2, while a failure to read or write gives 1.
  EXPECT_EQ(RunCommand(inspect::RunMp1Info, {path, "--html"}).exitCode, 2);
  const auto unwritable =
      RunCommand(inspect::RunMp1Info, {path, "--html", dir.pathText() + "/none/x.html"});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(LineCount(unwritable.err), 1);
}

// A box that moves along x over three frames, and a second box hidden in frame 1:
// an enemy model "pair".
class ModelPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const int moving = scene.AddBox("Moving", {0, 0, 0}, {30, 20, 20});
    const int still = scene.AddBox("Still", {60, 0, 0}, {90, 20, 20});
    const int node = scene.AddObjectNode(moving);
    scene.Position(node, 0, {0, 0, 0}).Position(node, 2, {20, 0, 0});
    const int stillNode = scene.AddObjectNode(still);
    scene.Hide(stillNode, 1).Hide(stillNode, 2);
    // The last frame is number 2, so there are three frames, 0 to 2, matching the 3 given to
    // MeasureModel and the writer.
    scene.Frames(2).Finish();
    const ModelMeasure measure = MeasureModel(scene.builder(), 3);
    // A fatal failure in SetUp keeps the test body from running, so no test works with a missing
    // file.
    ASSERT_TRUE(WriteModelFile(scene.builder(), dir.pathText().c_str(), "pair",
                               {.modelKind = 3, .coverWithBoundingBox = true, .frameCount = 3},
                               measure)
                    .ok());
    path = dir.pathText() + "/pair.mod";
  }

  SceneFixture scene;
  ScratchDir dir;
  std::string path;
};

TEST_F(ModelPageTest, HoldsEveryFrameAndTheHeader) {
  ModelFileData model;
  ASSERT_TRUE(ReadModelFile(path, model).ok());
  const std::string page = inspect::ModelPage(model);
  EXPECT_EQ(inspect::ModelPage(model), page);
  EXPECT_EQ(page.find("http"), std::string::npos);
  EXPECT_NE(page.find("<title>pair.mod</title>"), std::string::npos);
  const ModelFileHeader& h = model.header;
  EXPECT_EQ(Block(page, "page-info"),
            "{\"name\":\"pair\",\"kind\":3,\"folder\":\"EnemyModels.mod\",\"cells\":[" +
                std::to_string(h.cellsX) + "," + std::to_string(h.cellsY) + "," +
                std::to_string(h.cellsZ) + "],\"objects\":2,\"coverWithBoundingBox\":true}");

  Reader data(FromBase64(Block(page, "page-data")));
  ASSERT_EQ(data.Next<std::uint32_t>(), 3u);
  EXPECT_EQ(data.Array<float>(9),
            (std::vector<float>{h.size[0], h.size[1], h.size[2], h.boundsMin[0], h.boundsMin[1],
                                h.boundsMin[2], h.boundsMax[0], h.boundsMax[1], h.boundsMax[2]}));
  // The vertex and corner counts of all three frames come first, as pairs, before the data of
  // frame 0. Frame f has its pair at 2 * f and 2 * f + 1.
  std::vector<std::uint32_t> counts = data.Array<std::uint32_t>(6);
  for (std::size_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const ModelFrameBlock& frame = model.frames[f];
    ASSERT_EQ(counts[2 * f], frame.vertices.size());
    ASSERT_EQ(counts[2 * f + 1], 3 * frame.faces.size());  // the converter writes triangles
    const std::vector<float> positions = data.Array<float>(3 * frame.vertices.size());
    for (std::size_t v = 0; v < frame.vertices.size(); ++v) {
      for (std::size_t k = 0; k < 3; ++k) {
        // Exact comparison is right here, since the page has to hold the very same floats as the
        // model file.
        ASSERT_EQ(positions[3 * v + k], frame.vertices[v].position[k]);
      }
    }
    const std::vector<std::uint32_t> corners = data.Array<std::uint32_t>(3 * frame.faces.size());
    for (std::size_t t = 0; t < frame.faces.size(); ++t) {
      for (std::size_t k = 0; k < 3; ++k) ASSERT_EQ(corners[3 * t + k], frame.faces[t].corners[k]);
    }
  }
  // Index 2 is the vertex count of frame 1: the eight corners of the one box that is left.
  EXPECT_EQ(counts[2], 8u);  // frame 1 without the hidden box
  EXPECT_EQ(data.left(), 0u);
}

TEST_F(ModelPageTest, ModInfoWritesThePageOnlyForAGoodModel) {
  const std::string html = dir.pathText() + "/pair.html";
  const auto run = RunCommand(inspect::RunModInfo, {path, "--html", html});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("wrote the 3D page of the model to "), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(html));
  std::filesystem::remove(html);

  // The cut comes after the good run, since both use the same file.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
  const auto bad = RunCommand(inspect::RunModInfo, {path, "--html", html});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(LineCount(bad.err), 1);
  EXPECT_EQ(bad.err.find("mod-info: cannot read "), 0u) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(html));
  // The model is still cut short here, yet the code is 2 and not 1: the missing value is reported
  // ahead of the unreadable file.
  EXPECT_EQ(RunCommand(inspect::RunModInfo, {path, "--html"}).exitCode, 2);
}

}  // namespace
