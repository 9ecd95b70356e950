/*
 * Fills polygon sets with vertices and faces, makes light records, and serialises a whole map into
 * one byte vector. The shape helpers all end in AddVertex and AddFace, so a set's vertex and face
 * order is the order of the calls. WriteMap sends everything through one ByteWriter, whose current
 * size is the file offset that the filler pattern depends on. Areas are written in two passes:
 * records with counts first, then, after lights and objects, the bodies of most of their sets.
 * Both passes must walk areas, parts and groups in the same order.
 */
#include "tools/mapbuild/map_builder.h"

#include <array>
#include <cmath>
#include <cstring>

#include "common/host_file.h"

using common::AtomicFile;
using common::MapFace;
using common::MapVertex;
using common::Status;

using baker::kAreaFixedFieldsSize;
using baker::kAreaGroupBaseSetHeader;
using baker::kAreaGroupFurtherSetCount;
using baker::kAreaGroupSize;
using baker::kAreaPartSetHeader;
using baker::kAreaPartSize;
using baker::kMapObjectSetHeaderA;
using baker::kMapObjectSetHeaderB;
using baker::kMapObjectSetHeaderC;
using baker::kMapObjectSize;
using baker::MapLight;
using baker::PolygonSet;

namespace mapbuild {

namespace {

Point Add(Point a, Point b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point Scale(Point a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
float Length(Point a) {
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// Appends the map file's bytes and knows the offset of each, for the filler pattern.
class ByteWriter {
 public:
  explicit ByteWriter(std::uint32_t filler) : filler_(filler) {}

  void Raw(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + size);
  }
  void Int(std::int32_t value) { Raw(&value, sizeof value); }
  // size uninterpreted bytes.
  void Filler(std::size_t size) {
    // The size is read before the byte is appended, so each byte is derived from its own offset.
    for (std::size_t i = 0; i < size; ++i) out_.push_back(FillerByte(out_.size()));
  }
  // A record of uninterpreted bytes, to be patched before Raw.
  template <std::size_t N>
  std::array<std::uint8_t, N> FillerRecord() const {
    // Nothing is appended yet: the offsets assume that the record goes out next. Writing anything
    // else before passing it to Raw would shift the pattern.
    std::array<std::uint8_t, N> record{};
    for (std::size_t i = 0; i < N; ++i) record[i] = FillerByte(out_.size() + i);
    return record;
  }
  // Vertices and faces are copied as raw memory, so the layout of MapVertex and MapFace is the
  // file layout. An empty set still takes 8 bytes, its two zero counts.
  void Set(const PolygonSet& set) {
    Int(static_cast<std::int32_t>(set.vertices.size()));
    Raw(set.vertices.data(), set.vertices.size() * sizeof(MapVertex));
    Int(static_cast<std::int32_t>(set.faces.size()));
    Raw(set.faces.data(), set.faces.size() * sizeof(MapFace));
  }

  std::vector<std::uint8_t>& bytes() { return out_; }

 private:
  std::uint8_t FillerByte(std::size_t offset) const {
    if (filler_ == 0) return 0;
    // The multiplication carries differences in the low offset bits up into the top byte, which is
    // the one kept. The same map and filler therefore give the same file.
    std::uint32_t x = (static_cast<std::uint32_t>(offset) ^ filler_) * 0x9E3779B1u;
    return static_cast<std::uint8_t>(x >> 24);
  }

  std::uint32_t filler_;
  std::vector<std::uint8_t> out_;
};

void PutInt(std::uint8_t* at, std::int32_t value) {
  // Copied bytewise because a field inside a byte record need not be aligned for an int.
  std::memcpy(at, &value, sizeof value);
}

// Real counts in the first two words of an embedded set header; the rest stays filler.
void PutSetCounts(std::uint8_t* header, const PolygonSet& set) {
  PutInt(header, static_cast<std::int32_t>(set.vertices.size()));
  PutInt(header + 4, static_cast<std::int32_t>(set.faces.size()));
}

void WriteFirstPass(ByteWriter& out, const Area& area) {
  out.Filler(kAreaFixedFieldsSize);
  out.Int(area.entryCount);
  // With entryCount 3 this is (3 + 1) * 8 + 3 * 68 = 236 bytes. The size follows from the count
  // just written, so changing one without the other misplaces what comes after.
  out.Filler(static_cast<std::size_t>(area.entryCount + 1) * 8 +
             static_cast<std::size_t>(area.entryCount) * (64 + 4));
  out.Int(area.wordCount);
  out.Filler(static_cast<std::size_t>(area.wordCount) * 4);
  out.Int(static_cast<std::int32_t>(area.parts.size()));
  // Parts leave only their counts here; their vertices and faces follow in the second pass.
  for (const PolygonSet& part : area.parts) {
    auto record = out.FillerRecord<kAreaPartSize>();
    PutSetCounts(&record[kAreaPartSetHeader], part);
    out.Raw(record.data(), record.size());
  }
  out.Int(static_cast<std::int32_t>(area.groups.size()));
  for (const Group& group : area.groups) {
    auto record = out.FillerRecord<kAreaGroupSize>();
    PutSetCounts(&record[kAreaGroupBaseSetHeader], group.baseSet);
    PutInt(&record[kAreaGroupFurtherSetCount], static_cast<std::int32_t>(group.furtherSets.size()));
    out.Raw(record.data(), record.size());
    // Unlike parts and further sets, a base set has its body right behind its record, so the
    // second pass must not write it again.
    out.Set(group.baseSet);
  }
}

// Expects low to be no greater than high on each axis; reversing a single axis would turn the
// faces to the other side.
void AddBoxSides(PolygonSet& set, Point low, Point high, float tileSize, std::int16_t texture,
                 std::uint16_t flags, bool inward) {
  Point dx{high.x - low.x, 0, 0};
  Point dy{0, high.y - low.y, 0};
  Point dz{0, 0, high.z - low.z};
  // (origin, across, up) with across x up pointing out of the box.
  struct Side {
    Point origin, across, up;
  };
  const Side sides[6] = {
      {low, dz, dy},                     // x = low.x, facing -x
      {{high.x, low.y, low.z}, dy, dz},  // x = high.x, facing +x
      {low, dx, dz},                     // y = low.y, facing -y
      {{low.x, high.y, low.z}, dz, dx},  // y = high.y, facing +y
      {low, dy, dx},                     // z = low.z, facing -z
      {{low.x, low.y, high.z}, dx, dy},  // z = high.z, facing +z
  };
  for (const Side& side : sides) {
    if (inward) {
      // Swapping the two edges reverses their cross product and so the winding. On the low x side,
      // dz x dy points to -x, while dy x dz points to +x, into the box.
      AddTiledQuad(set, side.origin, side.up, side.across, tileSize, texture, flags);
    } else {
      AddTiledQuad(set, side.origin, side.across, side.up, tileSize, texture, flags);
    }
  }
}

}  // namespace

std::uint16_t AddVertex(PolygonSet& set, Point p) {
  MapVertex vertex{};
  vertex.position[0] = p.x;
  vertex.position[1] = p.y;
  vertex.position[2] = p.z;
  set.vertices.push_back(vertex);
  // Corner indices have 16 bits, so one set can address 65536 vertices, 0 to 65535.
  return static_cast<std::uint16_t>(set.vertices.size() - 1);
}

MapFace& AddFace(PolygonSet& set, std::initializer_list<std::uint16_t> corners,
                 std::int16_t texture, std::uint16_t flags) {
  // Zero initialisation leaves the fourth corner of a triangle at 0; cornerCount is what tells it
  // from a quad.
  MapFace face{};
  int c = 0;
  for (std::uint16_t corner : corners) {
    if (c < 4) face.corners[c] = corner;
    ++c;
  }
  face.cornerCount = static_cast<std::uint16_t>(c);
  face.flags = flags;
  face.textureNumber = texture;
  set.faces.push_back(face);
  // The reference lasts only until the next face is added to this set, which may move the vector's
  // storage.
  return set.faces.back();
}

MapFace& AddQuad(PolygonSet& set, Point a, Point b, Point c, Point d, std::int16_t texture,
                 std::uint16_t flags) {
  std::uint16_t ia = AddVertex(set, a);
  std::uint16_t ib = AddVertex(set, b);
  std::uint16_t ic = AddVertex(set, c);
  std::uint16_t id = AddVertex(set, d);
  return AddFace(set, {ia, ib, ic, id}, texture, flags);
}

MapFace& AddTriangle(PolygonSet& set, Point a, Point b, Point c, std::int16_t texture,
                     std::uint16_t flags) {
  std::uint16_t ia = AddVertex(set, a);
  std::uint16_t ib = AddVertex(set, b);
  std::uint16_t ic = AddVertex(set, c);
  return AddFace(set, {ia, ib, ic}, texture, flags);
}

void AddTiledQuad(PolygonSet& set, Point origin, Point across, Point up, float tileSize,
                  std::int16_t texture, std::uint16_t flags) {
  // Rounding up keeps tiles within tileSize: an edge of 50 with tiles of 20 gets 3 tiles of about
  // 16.7. An edge of length zero still gets one. tileSize must be above zero.
  int columns = std::max(1, static_cast<int>(std::ceil(Length(across) / tileSize)));
  int rows = std::max(1, static_cast<int>(std::ceil(Length(up) / tileSize)));
  auto at = [&](int i, int j) {
    // Each corner is a fraction of the full edge measured from the origin, not a running sum, so
    // neighbouring tiles compute identical coordinates and no gaps open between them.
    return Add(origin, Add(Scale(across, static_cast<float>(i) / static_cast<float>(columns)),
                           Scale(up, static_cast<float>(j) / static_cast<float>(rows))));
  };
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      // Tiles don't share vertices: a grid of 2 x 2 adds 16, not 9, which counts towards the set's
      // index range.
      AddQuad(set, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), texture, flags);
    }
  }
}

void AddBox(PolygonSet& set, Point low, Point high, float tileSize, std::int16_t texture,
            std::uint16_t flags) {
  AddBoxSides(set, low, high, tileSize, texture, flags, false);
}

void AddRoom(PolygonSet& set, Point low, Point high, float tileSize, std::int16_t texture,
             std::uint16_t flags) {
  AddBoxSides(set, low, high, tileSize, texture, flags, true);
}

MapLight PointLight(Point position, Point colour, float intensity) {
  MapLight light{};
  light.kindBits = 2;
  // World position (10, 20, 30) is stored as (1, 2, -3).
  light.position[0] = position.x / 10.0f;
  light.position[1] = position.y / 10.0f;
  light.position[2] = -position.z / 10.0f;
  light.colour[0] = colour.x;
  light.colour[1] = colour.y;
  light.colour[2] = colour.z;
  light.pointIntensity = intensity;
  return light;
}

MapLight DirectedLight(Point position, Point direction, Point colour, float intensity) {
  // Reuses the position and colour conversion, then replaces the kind. The direction is stored as
  // given, neither normalised nor mirrored.
  MapLight light = PointLight(position, colour, 0.0f);
  light.kindBits = 1;
  light.direction[0] = direction.x;
  light.direction[1] = direction.y;
  light.direction[2] = direction.z;
  light.directedIntensity = intensity;
  return light;
}

std::vector<std::uint8_t> WriteMap(const Map& map) {
  ByteWriter out(map.filler);
  out.Int(static_cast<std::int32_t>(map.areas.size()));
  for (const Area& area : map.areas) WriteFirstPass(out, area);

  out.Int(static_cast<std::int32_t>(map.lights.size()));
  out.Raw(map.lights.data(), map.lights.size() * sizeof(MapLight));

  out.Int(static_cast<std::int32_t>(map.objects.size()));
  for (const Object& object : map.objects) {
    auto record = out.FillerRecord<kMapObjectSize>();
    PutSetCounts(&record[kMapObjectSetHeaderA], object.setA);
    PutSetCounts(&record[kMapObjectSetHeaderB], object.setB);
    PutSetCounts(&record[kMapObjectSetHeaderC], object.setC);
    out.Raw(record.data(), record.size());
    out.Set(object.setA);
    out.Set(object.setB);
    out.Set(object.setC);
  }

  // Bodies carry no tag saying whose they are; only their order ties them to the counts of the
  // first pass.
  for (const Area& area : map.areas) {
    out.Set(area.ownSet);
    for (const PolygonSet& part : area.parts) out.Set(part);
    for (const Group& group : area.groups) {
      for (const PolygonSet& set : group.furtherSets) out.Set(set);
    }
  }
  // No count precedes these words, and an empty trailer adds nothing.
  out.Raw(map.trailer.data(), map.trailer.size() * sizeof(std::uint32_t));
  // bytes() returns a reference, so without the move the whole buffer would be copied.
  return std::move(out.bytes());
}

Status WriteBytes(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  AtomicFile file(path);
  Status opened = file.Open();
  if (!opened.ok()) return opened;
  file.Write(bytes.data(), bytes.size());
  return file.Commit();
}

Status WriteMapFile(const Map& map, const std::string& path) {
  return WriteBytes(WriteMap(map), path);
}

std::int32_t LitFaceCount(const Map& map) {
  std::size_t count = 0;
  for (const Area& area : map.areas) {
    count += area.ownSet.faces.size();
    for (const PolygonSet& part : area.parts) count += part.faces.size();
    for (const Group& group : area.groups) {
      for (const PolygonSet& set : group.furtherSets) count += set.faces.size();
    }
  }
  for (const Object& object : map.objects) {
    // setC is left out, as are the groups' base sets above, because they are unlit. A crate with
    // 54 body faces and 4 lid faces adds 58, whatever its label holds.
    count += object.setA.faces.size() + object.setB.faces.size();
  }
  return static_cast<std::int32_t>(count);
}

}  // namespace mapbuild
