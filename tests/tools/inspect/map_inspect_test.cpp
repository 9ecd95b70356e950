// mp1-info on maps made by the map builder: the summary, the lightmap block, the
// page pictures and the lit view.
#include "tools/inspect/map_inspect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "common/host_file.h"
#include "tests/common/scratch_dir.h"
#include "tests/tools/inspect/inspect_fixture.h"
#include "tools/inspect/info_commands.h"
#include "tools/mapbuild/map_builder.h"

using namespace common;
using namespace baker;

namespace {

using inspect_test::Brightness;
using inspect_test::LineCount;
using inspect_test::ReadPng;
using inspect_test::RunCommand;

// A floor of 200 x 200 at y = 0, lit from above, and a lid of 40 x 40 at y = 50
// over x 60-100, z 80-120. The point light at (0, 100, 100) throws the lid's shadow
// onto the floor over x 120-200, z 60-140.
mapbuild::Map ShadowMap() {
  // The corner order decides which side is lit: (0, 0, 200) cross (200, 0, 200) points along +y,
  // so floor and lid both face up, towards the light. The lid hangs halfway between light and
  // floor, so its outline doubles about the light's foot (0, 0, 100): x 60-100 becomes 120-200,
  // and z 80-120, 20 either side of 100, becomes 60-140.
  mapbuild::Map map;
  mapbuild::Area& area = map.areas.emplace_back();
  mapbuild::AddQuad(area.ownSet, {0, 0, 0}, {0, 0, 200}, {200, 0, 200}, {200, 0, 0}, 1);
  mapbuild::Object& lid = map.objects.emplace_back();
  mapbuild::AddQuad(lid.setA, {60, 50, 80}, {60, 50, 120}, {100, 50, 120}, {100, 50, 80}, 1);
  map.lights.push_back(mapbuild::PointLight({0, 100, 100}, {1, 1, 1}, 40));
  return map;
}

// The ray from the light to kInShadow crosses the lid's height at (80, 50, 100), the middle of the
// lid; the ray to kInLight crosses it at (80, 50, 140), 20 past the lid's edge. Both points lie at
// x 160, so from straight above the lid does not cover them. If the lid or the light moves, choose
// both points again.
constexpr inspect::Vec3 kInShadow{160, 0, 100};
constexpr inspect::Vec3 kInLight{160, 0, 180};  // as far from the light's foot, in the open

using inspect_test::BakeMapFile;

// Load does not judge the lightmap block; ReadLightmapBlock does, and it reports through baked
// whether there is one. The checks are EXPECTs because ASSERT returns void and does not compile in
// a function with a result, so a test that needs the pages must check baked itself.
std::unique_ptr<MapData> LoadWithPages(const std::string& path, bool& baked) {
  auto map = std::make_unique<MapData>();
  map->SetFileName(path.c_str());
  EXPECT_TRUE(map->Load().ok());
  const Status block = ReadLightmapBlock(*map, baked);
  EXPECT_TRUE(block.ok()) << block.message();
  return map;
}

// The page texel of a point of the floor (face 0 of the area's own set): corner 0
// is (0, 0, 0), corner 1 lies along z and corner 3 along x.
void FloorTexel(const MapData& map, inspect::Vec3 point, int& x, int& y) {
  // The texel is found by going from corner 0 by a share a of the edge to corner 1 and a share b
  // of the edge to corner 3. That holds because the floor is a rectangle. kInShadow gives a = 0.5
  // and b = 0.8. The point must lie on area 0's floor, and the factor 128 is the page's side in
  // texels.
  const MapFace& floor = map.areas[0]->ownSet.faces[0];
  const float a = point.z / 200.0f;
  const float b = point.x / 200.0f;
  const float(&uv)[4][2] = floor.lightmapCoords;
  const float u = uv[0][0] + a * (uv[1][0] - uv[0][0]) + b * (uv[3][0] - uv[0][0]);
  const float v = uv[0][1] + a * (uv[1][1] - uv[0][1]) + b * (uv[3][1] - uv[0][1]);
  x = static_cast<int>(std::lround(u * 128.0f));
  y = static_cast<int>(std::lround(v * 128.0f));
}

// Each kind of polygon set gets a known number of faces, so that a set counted twice, missed or
// put on the wrong side of lit and unlit changes a number in the summary.
TEST(MapInspect, SummaryCountsWhatTheBuilderPutIn) {
  ScratchDir dir;
  mapbuild::Map built;
  for (int a = 0; a < 2; ++a) {
    mapbuild::Area& area = built.areas.emplace_back();
    mapbuild::AddRoom(area.ownSet, {0, 0, 0}, {40, 40, 40}, 20, 1);  // 6 sides of 4 tiles
    mapbuild::AddTriangle(area.parts.emplace_back(), {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1);
    mapbuild::Group& group = area.groups.emplace_back();
    mapbuild::AddTriangle(group.baseSet, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1);
    // Only the second further set gets a face. The empty first one must still be counted, which is
    // how two groups come to 4 further sets.
    group.furtherSets.resize(2);
    mapbuild::AddTriangle(group.furtherSets[1], {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1);
  }
  mapbuild::Object& object = built.objects.emplace_back();
  mapbuild::AddBox(object.setA, {0, 0, 0}, {10, 10, 10}, 10, 1);
  mapbuild::AddQuad(object.setC, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 1);
  built.lights = {mapbuild::PointLight({0, 0, 0}, {1, 1, 1}, 1),
                  mapbuild::DirectedLight({0, 0, 0}, {0, -1, 0}, {1, 1, 1}, 1)};
  // The third light copies the point light and then sets both kind bits, so it counts once as a
  // light but under both terms: 3 lights, 2 with a point term and 2 with a directed one.
  built.lights.push_back(built.lights[0]);
  built.lights.back().kindBits = 3;
  const std::string path = dir.pathText() + "/map01.mp1";
  ASSERT_TRUE(mapbuild::WriteMapFile(built, path).ok());

  const auto run = RunCommand(inspect::RunMp1Info, {path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The unlit sets are the two group base sets and the object's setC, with one face each. The
  // vertex sum shows that faces share no vertices: 54 tiles of 4, six triangles of 3 and the setC
  // quad of 4 make 238.
  EXPECT_EQ(run.out,
            "map " + path + "\n" +
                "areas: 2 (2 parts, 2 groups with 4 further sets)\n"
                "objects: 1\n"
                "polygon sets: 10 lit, 3 unlit\n"
                "faces: " +
                std::to_string(mapbuild::LitFaceCount(built)) +
                " lit, 3 unlit; vertices: " + std::to_string((2 * 24 + 6) * 4 + 3 * 6 + 4) + "\n" +
                "lights: 3 (2 with a point term, 2 with a directed term)\n"
                "lightmap pages: none, the map is not baked\n");
  // Pins the builder's own count, which the expected text above relies on: per area 24 room tiles,
  // the part's triangle and the further set's triangle, then the 6 sides of the object's box, 58
  // in all.
  EXPECT_EQ(mapbuild::LitFaceCount(built), 2 * (24 + 2) + 6);
}

TEST(MapInspect, BakedMapShowsItsPagesAndHowFullTheyAre) {
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  BakeMapFile(ShadowMap(), path);
  bool baked = false;
  const auto map = LoadWithPages(path, baked);
  ASSERT_TRUE(baked);
  ASSERT_EQ(map->pageCount, 1);
  // Two grids: 20 + 2 lumels square for the floor, 4 + 2 for the lid.
  const double filled = (22.0 * 22.0 + 6.0 * 6.0) / kLightmapPageTexels;
  const inspect::MapSummary summary = inspect::SummariseMap(*map, baked);
  ASSERT_EQ(summary.pageFill.size(), 1u);
  // Half a texel of tolerance means that the filled texels must match exactly: 22 x 22 + 6 x 6 =
  // 520 of 16384.
  EXPECT_NEAR(summary.pageFill[0], filled, 0.5 / kLightmapPageTexels);

  const auto run = RunCommand(inspect::RunMp1Info, {path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The expected line is formatted from the computed share, with %% for a plain percent sign; 520
  // of 16384 prints as 3.2 %.
  char line[128];
  std::snprintf(line, sizeof line, "lightmap pages: 1, %.1f %% of their texels filled\n",
                100.0 * filled);
  EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  page 0: "), std::string::npos);
}

TEST(MapInspect, PagePictureShowsTheShadowDarkerThanTheLight) {
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  BakeMapFile(ShadowMap(), path);
  const std::string pages = dir.pathText() + "/pages";
  const auto run = RunCommand(inspect::RunMp1Info, {path, "--pages", pages});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("wrote 1 lightmap page to " + HostPath(pages)), std::string::npos);

  bool baked = false;
  const auto map = LoadWithPages(path, baked);
  const inspect::Image image = ReadPng(pages + "/page-000.png");
  ASSERT_EQ(image.width, 128);
  ASSERT_EQ(image.height, 128);
  // Every pixel is its texel.
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      // A texel holds red in its lowest byte, then green, then blue; the top byte does not reach
      // the picture. ASSERT stops at the first wrong pixel instead of reporting up to 16384 of
      // them.
      const std::uint32_t texel = map->pages[0].texels[y * 128 + x];
      ASSERT_EQ(image.At(x, y), (inspect::Rgb{static_cast<std::uint8_t>(texel),
                                              static_cast<std::uint8_t>(texel >> 8),
                                              static_cast<std::uint8_t>(texel >> 16)}));
    }
  }
  int sx, sy, lx, ly;
  FloorTexel(*map, kInShadow, sx, sy);
  FloorTexel(*map, kInLight, lx, ly);
  // Brightness adds the three channels, so a margin of 60 is about 20 steps per channel, enough to
  // tell a real shadow from rounding.
  EXPECT_GT(Brightness(image.At(lx, ly)), Brightness(image.At(sx, sy)) + 60);
  EXPECT_FALSE(std::filesystem::exists(pages + "/page-001.png"));
}

TEST(MapInspect, RenderColoursFacesByTheirLightmaps) {
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  BakeMapFile(ShadowMap(), path);
  bool baked = false;
  const auto map = LoadWithPages(path, baked);
  const inspect::MapPicture picture = inspect::RenderMap(*map);
  EXPECT_EQ(picture.facesLeftOut, 0);
  EXPECT_LE(picture.above.width, inspect::kMapViewWidth);
  EXPECT_LE(picture.oblique.height, inspect::kMapViewHeight);

  int sx, sy;
  FloorTexel(*map, kInShadow, sx, sy);
  // The expected colour is taken from the map's page and not from the picture, so the test ties
  // the drawn pixel to the lightmap itself.
  const std::uint32_t shadowTexel = map->pages[0].texels[sy * 128 + sx];
  const inspect::Rgb shadow{static_cast<std::uint8_t>(shadowTexel),
                            static_cast<std::uint8_t>(shadowTexel >> 8),
                            static_cast<std::uint8_t>(shadowTexel >> 16)};
  for (const inspect::Panel* panel : {&picture.above, &picture.oblique}) {
    SCOPED_TRACE(panel == &picture.above ? "above" : "oblique");
    // Project gives a position in the whole picture, so the panel's left and top are not added
    // again before the pixel is read; the casts drop the fraction.
    auto pixel = [&](inspect::Vec3 point) {
      const inspect::ScreenPoint p = panel->Project(point);
      return picture.image.At(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    // The drawn pixel must equal the texel exactly, so any shading or blending added to the view
    // would fail here.
    EXPECT_EQ(pixel(kInShadow), shadow);
    EXPECT_GT(Brightness(pixel(kInLight)), Brightness(pixel(kInShadow)) + 60);
    // The panel's corner must still be background, which shows that the map is drawn with a margin
    // and does not fill the panel.
    EXPECT_EQ(picture.image.At(panel->left + 1, panel->top + 1), (inspect::Rgb{24, 26, 32}));
  }

  // Written through the command, the picture is the same.
  const std::string file = dir.pathText() + "/view.png";
  const auto run = RunCommand(inspect::RunMp1Info, {path, "--render", file});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // PNG loses nothing, so the file read back can be compared byte for byte with the picture
  // rendered in memory.
  EXPECT_EQ(ReadPng(file).pixels, picture.image.pixels);
}

TEST(MapInspect, FacesAreSeenFromTheirLitSideOnly) {
  // The same floor turned upside down: lit from below, so from above nothing shows.
  mapbuild::Map built;
  // Corners 1 and 3 of ShadowMap's floor are swapped here, which turns the normal from +y to -y.
  mapbuild::AddQuad(built.areas.emplace_back().ownSet, {0, 0, 0}, {200, 0, 0}, {200, 0, 200},
                    {0, 0, 200}, 1);
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  ASSERT_TRUE(mapbuild::WriteMapFile(built, path).ok());
  // Starts as true so that the check below proves ReadLightmapBlock clears it when the map has no
  // block, rather than leaving it untouched.
  bool baked = true;
  const auto map = LoadWithPages(path, baked);
  EXPECT_FALSE(baked);
  const inspect::MapPicture picture = inspect::RenderMap(*map);
  const inspect::ScreenPoint middle = picture.above.Project({100, 0, 100});
  EXPECT_EQ(picture.image.At(static_cast<int>(middle.x), static_cast<int>(middle.y)),
            (inspect::Rgb{24, 26, 32}));
}

TEST(MapInspect, UnbakedAndBrokenFacesStillDraw) {
  // No pages: lit faces are grey. A face of an unlit set whose corner is not a vertex
  // is left out and counted.
  mapbuild::Map built = ShadowMap();
  mapbuild::Group& group = built.areas[0].groups.emplace_back();
  // The triangle has vertices 0 to 2, so corner 7 names none. It faces up, so its direction is no
  // reason to miss it; the writer and Load both let it through, and the renderer has to skip it.
  mapbuild::AddTriangle(group.baseSet, {0, 1, 0}, {0, 1, 10}, {10, 1, 0}, 1).corners[2] = 7;
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  ASSERT_TRUE(mapbuild::WriteMapFile(built, path).ok());
  bool baked = true;
  const auto map = LoadWithPages(path, baked);
  const inspect::MapPicture picture = inspect::RenderMap(*map);
  EXPECT_EQ(picture.facesLeftOut, 1);
  // With no pages there is no shadow to show, so even this point takes the plain grey. The lower
  // bound of 100 keeps it well apart from the dark background.
  const inspect::ScreenPoint p = picture.above.Project(kInShadow);
  const inspect::Rgb grey = picture.image.At(static_cast<int>(p.x), static_cast<int>(p.y));
  EXPECT_EQ(grey.red, grey.green);
  EXPECT_EQ(grey.green, grey.blue);
  EXPECT_GT(grey.red, 100);

  // A face left out is reported in the output but is no failure: the exit code stays 0 and the
  // picture is still written.
  const auto run = RunCommand(inspect::RunMp1Info, {path, "--render", dir.pathText() + "/v.png"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("faces left out of the view (corners that are not vertices): 1"),
            std::string::npos);
}

// A page of runs that fills it exactly: 64 runs of 254 texels and one of 128.
std::vector<std::uint32_t> GoodPage(std::uint32_t colour) {
  // The first word is the number of runs. Each run keeps its length in the top byte and its colour
  // in the lower 24 bits, so colour must not exceed 0xFFFFFF. 64 x 254 + 128 = 16384 texels, one
  // whole page. The u suffix matters: 254 << 24 would overflow a signed int.
  std::vector<std::uint32_t> words{65};
  for (int r = 0; r < 64; ++r) words.push_back((254u << 24) | colour);
  words.push_back((128u << 24) | colour);
  return words;
}

TEST(MapInspect, FaceNamingAMissingPageIsCountedAndDrawnGrey) {
  mapbuild::Map built = ShadowMap();
  // The map gets one page, number 0, so page 5 does not exist. The trailer set below is the
  // lightmap block, written after the map's own data: a page count, then each page's words.
  built.areas[0].ownSet.faces[0].lightmapPage = 5;
  built.trailer = {1};
  const std::vector<std::uint32_t> page = GoodPage(0x0000FF);
  built.trailer.insert(built.trailer.end(), page.begin(), page.end());
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  ASSERT_TRUE(mapbuild::WriteMapFile(built, path).ok());
  bool baked = false;
  const auto map = LoadWithPages(path, baked);
  ASSERT_TRUE(baked);
  EXPECT_EQ(inspect::SummariseMap(*map, baked).facesWithoutPage, 1);
  const inspect::MapPicture picture = inspect::RenderMap(*map);
  auto pixel = [&](inspect::Vec3 point) {
    const inspect::ScreenPoint p = picture.above.Project(point);
    return picture.image.At(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  const inspect::Rgb floor = pixel(kInShadow);  // grey: its page is missing
  EXPECT_EQ(floor.red, floor.green);
  EXPECT_EQ(floor.green, floor.blue);
  // The lid's middle, where it hides the floor from above. 0x0000FF is pure red because red is the
  // lowest byte, so a renderer that swapped the channels would show blue.
  EXPECT_EQ(pixel({80, 50, 100}), (inspect::Rgb{255, 0, 0}));  // the lid, page 0

  const auto run = RunCommand(inspect::RunMp1Info, {path});
  EXPECT_NE(run.out.find("lit faces naming no page of the map: 1\n"), std::string::npos);
}

TEST(MapInspect, LightmapBlockIsCheckedToTheLastByte) {
  mapbuild::Map base = ShadowMap();
  const std::vector<std::uint32_t> good = GoodPage(0x102030);
  // Joins a page count and the given page words without checking them, so a case can claim more or
  // fewer pages than it holds. The cast turns -1 into 0xFFFFFFFF, the same bits the reader sees as
  // a negative count.
  auto block = [](std::int32_t pages, std::vector<std::vector<std::uint32_t>> parts) {
    std::vector<std::uint32_t> words{static_cast<std::uint32_t>(pages)};
    for (const auto& part : parts) words.insert(words.end(), part.begin(), part.end());
    return words;
  };
  // Follows a bad run count so that the block is as long as one good page, 66 words. Without it
  // the missing data could be reported in place of the count.
  const std::vector<std::uint32_t> padding(65, 0);
  std::vector<std::uint32_t> shortRun = good;
  // One texel less in the last run leaves the page at 16383 texels.
  shortRun.back() = (127u << 24) | 0x102030;
  std::vector<std::uint32_t> emptyRun = good;
  // A length of 0 in the first run takes 254 texels away, so the page ends at 16130.
  emptyRun[1] = 0x102030;
  struct Case {
    const char* what;
    std::vector<std::uint32_t> trailer;
    const char* message;  // empty: the block reads
    std::int32_t pages = 0;
  };
  // The messages also fix the order of the checks: 401 pages with no data behind them must be
  // refused for the count, not for the missing data. A count of 66 over 65 runs has to end early.
  const Case cases[] = {
      {"no block", {}, "", 0},
      {"no pages", {0}, "", 0},
      {"two pages", block(2, {good, good}), "", 2},
      {"page count over the limit", block(401, {}), "page count 401 is not within 0 to 400"},
      {"negative page count", block(-1, {}), "page count -1 is not within"},
      {"a page promised, none there", block(1, {}), "claims more data than the file holds"},
      {"second page missing", block(2, {good}), "claims more data"},
      {"run count 0", block(1, {{0}, padding}), "page 0: run count 0 is not within 1 to 16384"},
      {"run count over a page", block(1, {{16385}, padding}), "run count 16385"},
      {"runs cut short", block(1, {{66}, std::vector<std::uint32_t>(good.begin() + 1, good.end())}),
       "page 0 ends early"},
      {"runs one texel short", block(1, {shortRun}), "do not fill the page's 16384 texels"},
      {"an empty run", block(1, {emptyRun}), "do not fill"},
      {"a word after the pages", block(1, {good, {7}}), "4 bytes follow the last page"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so one case's trailer cannot leak into the next; the file itself
    // is overwritten.
    mapbuild::Map built = base;
    built.trailer = c.trailer;
    const std::string path = dir.pathText() + "/map01.mp1";
    ASSERT_TRUE(mapbuild::WriteMapFile(built, path).ok());
    auto map = std::make_unique<MapData>();
    map->SetFileName(path.c_str());
    ASSERT_TRUE(map->Load().ok());
    bool baked = false;
    const Status status = ReadLightmapBlock(*map, baked);
    if (std::string(c.message).empty()) {
      ASSERT_TRUE(status.ok()) << status.message();
      // A block that says 0 pages still counts as baked; only a map with no block at all does not.
      EXPECT_EQ(baked, !c.trailer.empty());
      EXPECT_EQ(map->pageCount, c.pages);
      if (c.pages > 0) {
        // The last texel comes from the last run, so this shows the runs were unpacked to the very
        // end and their length byte removed.
        EXPECT_EQ(map->pages.back().texels[16383], 0x102030u);
      }
      continue;
    }
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message().find(c.message), std::string::npos) << status.message();
    EXPECT_EQ(status.message().find("cannot read the lightmap pages of map " + HostPath(path)), 0u);
    // A failed read must leave no pages, even where the first page was good and the second is
    // missing.
    EXPECT_EQ(map->pageCount, 0);
    EXPECT_TRUE(map->pages.empty());

    const auto run = RunCommand(inspect::RunMp1Info, {path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LineCount(run.err), 1);
    EXPECT_EQ(run.err, "mp1-info: " + status.message() + "\n");
  }
}

TEST(MapInspect, BadMapsAndArgumentsGiveOneLine) {
  ScratchDir dir;
  const std::string path = dir.pathText() + "/map01.mp1";
  std::vector<std::uint8_t> bytes = mapbuild::WriteMap(ShadowMap());
  // Three bytes short, so the last value in the file is cut. The cases with wrong arguments use
  // this same broken file and still expect exit code 2, so the arguments must be checked before
  // the map is read.
  bytes.resize(bytes.size() - 3);
  ASSERT_TRUE(mapbuild::WriteBytes(bytes, path).ok());
  // Read as a little-endian number, these bytes are 2147483647, a first count far above the limit;
  // it has to be refused before memory is taken for it.
  ASSERT_TRUE(mapbuild::WriteBytes({0xFF, 0xFF, 0xFF, 0x7F}, dir.pathText() + "/huge.mp1").ok());
  const std::string missing = dir.pathText() + "/none.mp1";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{path}, 1, "mp1-info: cannot read map "},
      {{dir.pathText() + "/huge.mp1"}, 1, "exceeds the limit of 200"},
      {{missing}, 1, "mp1-info: cannot open map "},
      {{dir.pathText()}, 1, "Is a directory"},
      {{}, 2, "no map given; usage: mp1-info MAP"},
      {{path, path}, 2, "one map only"},
      {{path, "--pages"}, 2, "--pages needs a value"},
      {{path, "--render"}, 2, "--render needs a value"},
      {{path, "--frame", "1"}, 2, "unknown option --frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto run = RunCommand(inspect::RunMp1Info, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }

  // A picture that cannot be written fails; the pages folder is refused likewise.
  ASSERT_TRUE(mapbuild::WriteMapFile(ShadowMap(), path).ok());
  const auto run = RunCommand(inspect::RunMp1Info, {path, "--render", missing + "/x/v.png"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(LineCount(run.err), 1);
  EXPECT_EQ(run.err.find("mp1-info: cannot write "), 0u);
  const auto pages = RunCommand(inspect::RunMp1Info, {path, "--pages", path + "/pages"});
  EXPECT_EQ(pages.exitCode, 1);
  EXPECT_EQ(pages.err.find("mp1-info: cannot make "), 0u);
}

}  // namespace
