#include "tools/mapbuild/map_builder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace baker;

namespace {

std::int32_t IntAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, &bytes[offset], sizeof value);
  return value;
}

// The builder's bytes checked against offsets worked out by hand from the format.
TEST(MapBuilder, LaysOutTheFileAsTheEngineReadsIt) {
  mapbuild::Map map;
  mapbuild::Area& area = map.areas.emplace_back();
  area.entryCount = 1;
  area.wordCount = 2;
  mapbuild::AddQuad(area.parts.emplace_back(), {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 1);
  mapbuild::Group& group = area.groups.emplace_back();
  mapbuild::AddTriangle(group.baseSet, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2);
  group.furtherSets.emplace_back();
  map.lights.push_back(mapbuild::PointLight({10, 10, 50}, {1, 1, 1}, 1));
  mapbuild::AddQuad(map.objects.emplace_back().setA, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, 3);
  const std::vector<std::uint8_t> bytes = mapbuild::WriteMap(map);

  const std::size_t quadSet = 4 + 4 * 40 + 4 + 52;
  const std::size_t triangleSet = 4 + 3 * 40 + 4 + 52;
  const std::size_t firstPass =
      144 + 4 + 2 * 8 + 64 + 4 + 4 + 2 * 4 + 4 + 496 + 4 + 456 + triangleSet;
  const std::size_t objects = 4 + 832 + quadSet + 8 + 8;
  const std::size_t secondPass = 8 + quadSet + 8;
  ASSERT_EQ(bytes.size(), 4 + firstPass + 4 + 60 + objects + secondPass);

  const struct {
    std::size_t offset;
    std::int32_t value;
  } fields[] = {
      {0, 1},                   // areas
      {148, 1},                 // n
      {236, 2},                 // m
      {248, 1},                 // k
      {252 + 476, 4},           // part header: vertices
      {252 + 480, 1},           // part header: faces
      {748, 1},                 // h
      {752 + 428, 3},           // base set header: vertices
      {752 + 432, 1},           // base set header: faces
      {752 + 448, 1},           // g
      {1208, 3},                // base set data: vertex count
      {4 + firstPass, 1},       // lights
      {4 + firstPass + 64, 1},  // objects
  };
  for (const auto& field : fields) {
    EXPECT_EQ(IntAt(bytes, field.offset), field.value) << "offset " << field.offset;
  }
  // A light at world (10, 10, 50) is stored in tenths with z mirrored.
  MapLight light;
  std::memcpy(&light, &bytes[4 + firstPass + 4], sizeof light);
  EXPECT_EQ(light.kindBits, 2u);
  EXPECT_EQ(light.position[0], 1.0f);
  EXPECT_EQ(light.position[1], 1.0f);
  EXPECT_EQ(light.position[2], -5.0f);
}

}  // namespace
