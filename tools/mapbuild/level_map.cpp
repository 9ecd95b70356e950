#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/mapbuild/map_builder.h"

using baker::kMaxAreas;
using baker::PolygonSet;

namespace mapbuild {

namespace {

constexpr float kTile = 100;
constexpr float kHeight = 200;
constexpr float kWallGap = 20;  // between neighbouring rooms: the walls' thickness
constexpr float kDoorWidth = 100;

// Texture numbers 1-7: floor, walls, ceiling, pillars, crates, tables, door frames.
constexpr std::int16_t kFloor = 1;
constexpr std::int16_t kWall = 2;
constexpr std::int16_t kCeiling = 3;
constexpr std::int16_t kPillar = 4;
constexpr std::int16_t kCrate = 5;
constexpr std::int16_t kTable = 6;
constexpr std::int16_t kFrame = 7;

// A small deterministic generator, so that every run builds the same map.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : state_(seed * 2654435761u + 7) {}
  float Between(float low, float high) {
    state_ = state_ * 1664525u + 1013904223u;
    return low + (high - low) * static_cast<float>(state_ >> 8) / 16777216.0f;
  }
  int Below(int count) {
    return std::min(count - 1, static_cast<int>(Between(0, static_cast<float>(count))));
  }

 private:
  std::uint32_t state_;
};

Point Plus(Point a, Point b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point Times(Point a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}

// The rectangle origin, origin + along, origin + along + up, origin + up, in tiles,
// lit from the side inward points to.
void AddLitRectangle(PolygonSet& set, Point origin, Point along, Point up, Point inward, float tile,
                     std::int16_t texture) {
  const Point cross{along.y * up.z - along.z * up.y, along.z * up.x - along.x * up.z,
                    along.x * up.y - along.y * up.x};
  if (cross.x * inward.x + cross.y * inward.y + cross.z * inward.z > 0) {
    AddTiledQuad(set, origin, along, up, tile, texture);
  } else {
    AddTiledQuad(set, origin, up, along, tile, texture);
  }
}

// A wall from origin along `direction` for length units, full height, lit towards
// inward; the tile column door (counted from origin) is left open, none when -1.
void AddWall(PolygonSet& set, Point origin, Point direction, float length, Point inward, int door) {
  const int columns = static_cast<int>(length / kTile);
  for (int c = 0; c < columns; ++c) {
    if (c == door) continue;
    AddLitRectangle(set, Plus(origin, Times(direction, static_cast<float>(c) * kTile)),
                    Times(direction, kTile), {0, 0, kHeight}, inward, kTile, kWall);
  }
}

// The frame of a door through the gap between two rooms: its two sides, its sill and
// its lintel, lit from inside the doorway. at is the door's corner with the least
// coordinates at floor height; across is the unit direction through the wall.
void AddDoorFrame(PolygonSet& set, Point at, Point across, Point along) {
  const Point through = Times(across, kWallGap);
  const Point width = Times(along, kDoorWidth);
  const Point up{0, 0, kHeight};
  AddLitRectangle(set, at, through, up, along, kTile, kFrame);
  AddLitRectangle(set, Plus(at, width), through, up, Times(along, -1), kTile, kFrame);
  AddLitRectangle(set, at, through, width, {0, 0, 1}, kTile, kFrame);
  AddLitRectangle(set, Plus(at, up), through, width, {0, 0, -1}, kTile, kFrame);
}

struct Room {
  float x0, y0, x1, y1;
  int eastDoor = -1;   // tile column of the door to the room beyond x1, from y0
  int northDoor = -1;  // to the room beyond y1, from x0
  int westDoor = -1;
  int southDoor = -1;
};

// A table: a top on four legs.
void AddTable(PolygonSet& set, float x, float y, float width, float depth) {
  constexpr float kLeg = 8;
  constexpr float kTop = 70;
  AddBox(set, {x, y, kTop}, {x + width, y + depth, kTop + 6}, kTile, kTable);
  for (float lx : {x + 4, x + width - 4 - kLeg}) {
    for (float ly : {y + 4, y + depth - 4 - kLeg}) {
      AddBox(set, {lx, ly, 0}, {lx + kLeg, ly + kLeg, kTop}, kTile, kTable);
    }
  }
}

void AddRoomTo(Map& map, Area& area, const Room& room, Dice& dice) {
  const float width = room.x1 - room.x0;
  const float depth = room.y1 - room.y0;
  AddLitRectangle(area.ownSet, {room.x0, room.y0, 0}, {width, 0, 0}, {0, depth, 0}, {0, 0, 1},
                  kTile, kFloor);
  AddLitRectangle(area.ownSet, {room.x0, room.y0, kHeight}, {width, 0, 0}, {0, depth, 0},
                  {0, 0, -1}, kTile, kCeiling);
  PolygonSet& walls = area.parts.emplace_back();
  AddWall(walls, {room.x0, room.y0, 0}, {0, 1, 0}, depth, {1, 0, 0}, room.westDoor);
  AddWall(walls, {room.x1, room.y0, 0}, {0, 1, 0}, depth, {-1, 0, 0}, room.eastDoor);
  AddWall(walls, {room.x0, room.y0, 0}, {1, 0, 0}, width, {0, 1, 0}, room.southDoor);
  AddWall(walls, {room.x0, room.y1, 0}, {1, 0, 0}, width, {0, -1, 0}, room.northDoor);
  PolygonSet& frames = area.parts.emplace_back();
  if (room.eastDoor >= 0) {
    AddDoorFrame(frames, {room.x1, room.y0 + static_cast<float>(room.eastDoor) * kTile, 0},
                 {1, 0, 0}, {0, 1, 0});
  }
  if (room.northDoor >= 0) {
    AddDoorFrame(frames, {room.x0 + static_cast<float>(room.northDoor) * kTile, room.y1, 0},
                 {0, 1, 0}, {1, 0, 0});
  }

  // Pillars as further sets of a group, a table and crates as objects, all at places
  // that differ from room to room and keep clear of the doors' paths.
  Group& pillars = area.groups.emplace_back();
  const int pillarCount = 1 + dice.Below(2);
  for (int i = 0; i < pillarCount; ++i) {
    const float px = room.x0 + dice.Between(60, width - 100);
    const float py = room.y0 + dice.Between(60, depth - 100);
    AddBox(pillars.furtherSets.emplace_back(), {px, py, 0}, {px + 40, py + 40, kHeight}, kTile,
           kPillar);
  }
  Object& table = map.objects.emplace_back();
  AddTable(table.setA, room.x0 + dice.Between(40, width - 170),
           room.y0 + dice.Between(40, depth - 130), 120, 80);
  Object& crates = map.objects.emplace_back();
  const int crateCount = 4 + dice.Below(3);
  for (int i = 0; i < crateCount; ++i) {
    const float size = dice.Between(30, 90);
    const float cx = room.x0 + dice.Between(20, width - size - 20);
    const float cy = room.y0 + dice.Between(20, depth - size - 20);
    AddBox(i % 2 == 0 ? crates.setA : crates.setB, {cx, cy, 0}, {cx + size, cy + size, size}, kTile,
           kCrate);
  }

  // One light below the ceiling, somewhere near the room's middle.
  const Point at{room.x0 + width * dice.Between(0.3f, 0.7f),
                 room.y0 + depth * dice.Between(0.3f, 0.7f), dice.Between(130, 180)};
  const Point colour{dice.Between(0.6f, 1.0f), dice.Between(0.6f, 1.0f), dice.Between(0.6f, 1.0f)};
  map.lights.push_back(PointLight(at, colour, dice.Between(30, 60)));
}

}  // namespace

Map LevelMap(int rooms, std::uint32_t seed) {
  Map map;
  Dice dice(seed);
  rooms = std::max(rooms, 1);
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(rooms))));
  const int rows = (rooms + columns - 1) / columns;
  // Each column and each row of rooms is 300, 400 or 500 units wide.
  std::vector<float> columnX(static_cast<std::size_t>(columns) + 1, 0);
  std::vector<float> rowY(static_cast<std::size_t>(rows) + 1, 0);
  for (std::size_t c = 0; c < static_cast<std::size_t>(columns); ++c) {
    columnX[c + 1] = columnX[c] + kTile * static_cast<float>(3 + dice.Below(3)) + kWallGap;
  }
  for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
    rowY[r + 1] = rowY[r] + kTile * static_cast<float>(3 + dice.Below(3)) + kWallGap;
  }
  std::vector<Room> plan(static_cast<std::size_t>(rooms));
  for (int i = 0; i < rooms; ++i) {
    const auto c = static_cast<std::size_t>(i % columns);
    const auto r = static_cast<std::size_t>(i / columns);
    plan[static_cast<std::size_t>(i)] = {columnX[c], rowY[r], columnX[c + 1] - kWallGap,
                                         rowY[r + 1] - kWallGap};
  }
  // A door to the neighbour east and north, where there is one, at a tile both walls
  // share.
  for (int i = 0; i < rooms; ++i) {
    Room& room = plan[static_cast<std::size_t>(i)];
    const int depthTiles = static_cast<int>((room.y1 - room.y0) / kTile);
    const int widthTiles = static_cast<int>((room.x1 - room.x0) / kTile);
    if (i % columns + 1 < columns && i + 1 < rooms) {
      room.eastDoor = dice.Below(depthTiles);
      plan[static_cast<std::size_t>(i + 1)].westDoor = room.eastDoor;
    }
    if (i + columns < rooms) {
      room.northDoor = dice.Below(widthTiles);
      plan[static_cast<std::size_t>(i + columns)].southDoor = room.northDoor;
    }
  }
  // A map holds at most kMaxAreas areas: beyond that, neighbouring rooms share one.
  const int roomsPerArea = (rooms + kMaxAreas - 1) / kMaxAreas;
  for (int i = 0; i < rooms; ++i) {
    if (i % roomsPerArea == 0) map.areas.emplace_back();
    AddRoomTo(map, map.areas.back(), plan[static_cast<std::size_t>(i)], dice);
  }
  return map;
}

}  // namespace mapbuild
