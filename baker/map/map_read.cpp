// Reading a map file: the map itself (MapData::Load) and the lightmap block that a
// bake leaves after it (ReadLightmapBlock).

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "baker/map/map_data.h"
#include "common/bounded_reader.h"
#include "common/host_file.h"

using common::BoundedReader;
using common::MapFace;
using common::MapVertex;
using common::OpenFile;
using common::RegularFileSize;
using common::SeekFile;
using common::Status;

namespace baker {

namespace {

constexpr int kSetCountsSize = 8;  // vertex count and face count of an empty set
// An object takes at least 856 bytes: its 832-byte record and 8 bytes of counts for each of its
// three sets. Load claims this much per object before it resizes the vector.
constexpr int kMinimumObjectSize = kMapObjectSize + 3 * kSetCountsSize;
// At least 65 runs (16384 / 254, rounded up) and their count make up a page.
constexpr std::int64_t kMinimumPageBytes = 4 + 4 * 65;

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Why a map cannot be read; caught in MapData::Load and returned as its Status.
struct BadMap {
  std::string what;
};

// Reads the map file front to back. Every count is checked against the bytes that
// are left (minus those promised to sets of the second pass) before anything is
// allocated for it, so a hostile count fails instead of allocating.
class MapReader {
 public:
  MapReader(std::FILE* file, std::int64_t size) : bytes_(file, 0, size) {}

  void Read(void* data, std::int64_t bytes) {
    if (!bytes_.Read(data, bytes)) throw BadMap{"ends early: " + bytes_.Shortfall(bytes)};
  }

  // A fixed-size record kept as the file holds it.
  template <std::size_t Size>
  void ReadRecord(std::array<std::uint8_t, Size>& record) {
    Read(record.data(), static_cast<std::int64_t>(Size));
  }

  // Reads a 4-byte count and rejects a negative one, so callers may cast the result to size_t.
  // With the default limit of -1 there is no upper bound here, and the caller has to pass the
  // count to Claim before it allocates.
  std::int32_t ReadCount(const std::string& what, int limit = -1) {
    std::int32_t count = 0;
    Read(&count, sizeof count);
    if (count < 0) throw BadMap{what + " is negative (" + std::to_string(count) + ")"};
    if (limit >= 0 && count > limit) {
      throw BadMap{what + " " + std::to_string(count) + " exceeds the limit of " +
                   std::to_string(limit)};
    }
    return count;
  }

  // Fails when count records of recordSize bytes cannot fit in what is left.
  void Claim(const std::string& what, std::int32_t count, std::int64_t recordSize) {
    // The product is taken in 64 bits, where a 32-bit count cannot overflow it. With 100 bytes
    // left and 16 reserved, 84 are free: ten 8-byte records pass and eleven fail. When less is
    // left than reserved, even a count of 0 fails.
    if (std::int64_t{count} * recordSize > bytes_.left() - reserved_) {
      throw BadMap{what + " " + std::to_string(count) + " claims more data than the file holds"};
    }
  }

  // Bytes that sets of the second pass will need at least.
  void Reserve(std::int64_t bytes) { reserved_ += bytes; }
  // Called right before a reserved set is read. Otherwise the bytes of its counts would be
  // subtracted twice in Claim, once as read and once as reserved.
  void Release(std::int64_t bytes) { reserved_ -= bytes; }

  std::int64_t position() const { return bytes_.offset(); }

 private:
  BoundedReader bytes_;
  std::int64_t reserved_ = 0;
};

// Fills the vector with raw bytes from the file, so Record must have exactly the file's layout.
// The count must be non-negative and already bounded by a limit or a Claim, because resize
// allocates before the read can fail.
template <typename Record>
void ReadArray(MapReader& reader, std::vector<Record>& records, std::int32_t count) {
  records.resize(static_cast<std::size_t>(count));
  reader.Read(records.data(), static_cast<std::int64_t>(records.size() * sizeof(Record)));
}

// The face count lies behind the vertices, so the two counts cannot be claimed together: each is
// checked against what is left when it is read. An empty set is just two zero counts.
void ReadSet(MapReader& reader, const std::string& where, PolygonSet& set) {
  std::int32_t vertexCount = reader.ReadCount(where + ": vertex count");
  reader.Claim(where + ": vertex count", vertexCount, sizeof(MapVertex));
  ReadArray(reader, set.vertices, vertexCount);
  std::int32_t faceCount = reader.ReadCount(where + ": face count");
  reader.Claim(where + ": face count", faceCount, sizeof(MapFace));
  ReadArray(reader, set.faces, faceCount);
}

// The baker follows the corner indices of lit faces into the vertex array.
void CheckLitSet(const std::string& where, const PolygonSet& set, long long& polygonCount) {
  for (std::size_t f = 0; f < set.faces.size(); ++f) {
    const MapFace& face = set.faces[f];
    int corners = std::min<int>(face.cornerCount, 4);
    for (int c = 0; c < corners; ++c) {
      // Valid indices run from 0 to size - 1: with 10 vertices 9 passes and 10 fails, and in a set
      // without vertices every corner fails.
      if (face.corners[c] >= set.vertices.size()) {
        throw BadMap{where + ": face " + std::to_string(f) + " uses vertex " +
                     std::to_string(face.corners[c]) + " of " +
                     std::to_string(set.vertices.size())};
      }
    }
  }
  polygonCount += static_cast<long long>(set.faces.size());
  // The running total spans the lit sets of the whole map in a wider type; this bound is what lets
  // Load narrow it to the 32-bit polygonCount.
  if (polygonCount > std::numeric_limits<std::int32_t>::max()) {
    throw BadMap{"too many lit faces"};
  }
}

std::int32_t LoadInt(const std::uint8_t* bytes) {
  std::int32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::string AreaName(std::size_t a) {
  return "area " + std::to_string(a + 1);
}

// Reads an area up to its groups' base sets. The area's own set, the part sets and the further
// sets come only in the second pass, so each of them gets 8 bytes reserved here.
void ReadFirstPass(MapReader& reader, const std::string& where, MapArea& area) {
  reader.ReadRecord(area.fixedFields);
  // The entry and word counts need no Claim, as their limits keep the arrays small: at most 100
  // entries of 8 bytes, 99 of 64, 99 of 4 and 106 words.
  area.entryCount = reader.ReadCount(where + ": entry count", kMaxAreaEntries);
  ReadArray(reader, area.entries8, area.entryCount + 1);
  ReadArray(reader, area.entries64, area.entryCount);
  ReadArray(reader, area.entries4, area.entryCount);
  std::int32_t wordCount = reader.ReadCount(where + ": word count", kMaxAreaWords);
  ReadArray(reader, area.words, wordCount);
  reader.Reserve(kSetCountsSize);  // the area's own set

  std::int32_t partCount = reader.ReadCount(where + ": part count", kMaxAreaParts);
  // Each part costs 504 bytes, 496 now and 8 in the second pass. For two parts 1008 bytes are
  // claimed; the loop then reads 992 and reserves 16.
  reader.Claim(where + ": part count", partCount, kAreaPartSize + kSetCountsSize);
  area.parts.resize(static_cast<std::size_t>(partCount));
  for (AreaPart& part : area.parts) {
    reader.ReadRecord(part.record);
    reader.Reserve(kSetCountsSize);
  }

  std::int32_t groupCount = reader.ReadCount(where + ": group count", kMaxAreaGroups);
  reader.Claim(where + ": group count", groupCount, kAreaGroupSize + kSetCountsSize);
  area.groups.resize(static_cast<std::size_t>(groupCount));
  for (std::size_t g = 0; g < area.groups.size(); ++g) {
    AreaGroup& group = area.groups[g];
    std::string groupName = where + ", group " + std::to_string(g + 1);
    reader.ReadRecord(group.record);
    ReadSet(reader, groupName + " base set", group.baseSet);
    std::int32_t further = LoadInt(&group.record[kAreaGroupFurtherSetCount]);
    // This count lies inside the record and does not come through ReadCount, so its sign is
    // checked here. The second pass takes it from the record again and relies on this check when
    // it casts.
    if (further < 0) {
      throw BadMap{groupName + ": further set count is negative (" + std::to_string(further) + ")"};
    }
    reader.Claim(groupName + ": further set count", further, kSetCountsSize);
    reader.Reserve(static_cast<long long>(further) * kSetCountsSize);
  }
}

void ReadSecondPass(MapReader& reader, const std::string& where, MapArea& area,
                    long long& polygonCount) {
  auto readLit = [&](const std::string& name, PolygonSet& set) {
    reader.Release(kSetCountsSize);
    ReadSet(reader, name, set);
    CheckLitSet(name, set, polygonCount);
  };
  readLit(where + " own set", area.ownSet);
  for (std::size_t p = 0; p < area.parts.size(); ++p) {
    readLit(where + ", part " + std::to_string(p + 1), area.parts[p].set);
  }
  for (std::size_t g = 0; g < area.groups.size(); ++g) {
    AreaGroup& group = area.groups[g];
    group.furtherSets.resize(
        static_cast<std::size_t>(LoadInt(&group.record[kAreaGroupFurtherSetCount])));
    for (std::size_t s = 0; s < group.furtherSets.size(); ++s) {
      readLit(where + ", group " + std::to_string(g + 1) + " further set " + std::to_string(s + 1),
              group.furtherSets[s]);
    }
  }
}

}  // namespace

Status MapData::Load() {
  Clear();
  // Set before anything can go wrong, so that every early return and exception leaves Save
  // refusing to write; only a complete read resets it.
  loadFailed_ = true;

  FileHandle file(OpenFile(fileName, "rb"), &std::fclose);
  if (!file) {
    return Status::Error(std::string("cannot open map ") + fileName + ": " + std::strerror(errno));
  }
  const std::optional<std::int64_t> size = RegularFileSize(file.get());
  if (!size) {
    return Status::Error(std::string("cannot read map ") + fileName + ": not a regular file");
  }

  MapReader reader(file.get(), *size);
  long long litFaces = 0;
  try {
    std::int32_t areaCount = reader.ReadCount("area count", kMaxAreas);
    for (std::int32_t a = 0; a < areaCount; ++a) {
      areas.push_back(std::make_unique<MapArea>());
      ReadFirstPass(reader, AreaName(static_cast<std::size_t>(a)), *areas.back());
    }

    std::int32_t lightCount = reader.ReadCount("light count");
    // Lights and objects have no fixed limit, only the bytes available. The reservations of all
    // areas still count here, since their second pass comes after the objects.
    reader.Claim("light count", lightCount, sizeof(MapLight));
    ReadArray(reader, lights, lightCount);

    std::int32_t objectCount = reader.ReadCount("object count");
    reader.Claim("object count", objectCount, kMinimumObjectSize);
    objects.resize(static_cast<std::size_t>(objectCount));
    for (std::size_t o = 0; o < objects.size(); ++o) {
      MapObject& object = objects[o];
      std::string where = "object " + std::to_string(o + 1);
      reader.ReadRecord(object.record);
      ReadSet(reader, where + " set A", object.setA);
      CheckLitSet(where + " set A", object.setA, litFaces);
      ReadSet(reader, where + " set B", object.setB);
      CheckLitSet(where + " set B", object.setB, litFaces);
      ReadSet(reader, where + " set C", object.setC);
    }

    for (std::size_t a = 0; a < areas.size(); ++a) {
      ReadSecondPass(reader, AreaName(a), *areas[a], litFaces);
    }
  } catch (const BadMap& bad) {
    Clear();
    return Status::Error(std::string("cannot read map ") + fileName + ": " + bad.what);
  } catch (const std::bad_alloc&) {
    Clear();  // the caller reports it; what was read is given back first
    throw;
  }
  // Whatever follows the second pass (an old lightmap block) is not read.
  polygonCount = static_cast<std::int32_t>(litFaces);
  // ReadLightmapBlock starts at this offset, so it must be taken after the last set of the second
  // pass has been read.
  bodyBytes = reader.position();
  loadFailed_ = false;
  return Status::Ok();
}

// Needs a successful Load of the same file first, for bodyBytes and the name. Failures in the
// block's contents are returned as a Status at once instead of thrown as BadMap.
Status ReadLightmapBlock(MapData& map, bool& baked) {
  baked = false;
  map.pages.clear();
  map.pageCount = 0;
  const std::string name = map.fileName;
  // Drops the pages decoded so far, so a failure in a late page leaves no partial result; baked is
  // still false from the start.
  auto fail = [&](const std::string& why) {
    map.pages.clear();
    map.pageCount = 0;
    return Status::Error("cannot read the lightmap pages of map " + name + ": " + why);
  };

  FileHandle file(OpenFile(name, "rb"), &std::fclose);
  if (!file) return fail(std::strerror(errno));
  const std::optional<std::int64_t> fileSize = RegularFileSize(file.get());
  if (!fileSize) return fail("not a regular file");
  const std::int64_t body = map.bodyBytes;
  const std::int64_t size = *fileSize;
  if (size < body) return fail("the file is shorter than its map");
  if (size == body) return Status::Ok();
  if (!SeekFile(file.get(), body)) {
    return fail(std::strerror(errno));
  }
  BoundedReader reader(file.get(), body, size);

  std::int32_t pageCount = 0;
  if (!reader.Read(&pageCount, 4)) {
    return fail("ends early in the page count: " + reader.Shortfall(4));
  }
  if (pageCount < 0 || pageCount > kMaxLightmapPages) {
    return fail("page count " + std::to_string(pageCount) + " is not within 0 to " +
                std::to_string(kMaxLightmapPages));
  }
  // With 3 pages at least 792 bytes must be left. kMinimumPageBytes is 64-bit, so the product is
  // too.
  if (pageCount * kMinimumPageBytes > reader.left()) {
    return fail("page count " + std::to_string(pageCount) +
                " claims more data than the file holds");
  }
  std::vector<TexelRun> runs;
  map.pages.reserve(static_cast<std::size_t>(pageCount));
  for (std::int32_t p = 0; p < pageCount; ++p) {
    const std::string where = "page " + std::to_string(p);
    std::int32_t runCount = 0;
    if (!reader.Read(&runCount, 4)) {
      return fail(where + " ends early in its run count: " + reader.Shortfall(4));
    }
    // A valid run covers at least one texel, so a page cannot need more than 16384 runs; this also
    // caps the run buffer at 64 KB.
    if (runCount < 1 || runCount > kLightmapPageTexels) {
      return fail(where + ": run count " + std::to_string(runCount) + " is not within 1 to " +
                  std::to_string(kLightmapPageTexels));
    }
    runs.resize(static_cast<std::size_t>(runCount));
    if (!reader.Read(runs.data(), std::int64_t{runCount} * 4)) {
      return fail(where + " ends early: " + reader.Shortfall(std::int64_t{runCount} * 4));
    }
    LightmapPage& page = map.pages.emplace_back();
    if (!DecodeTexelRuns(runs.data(), runs.size(), page)) {
      return fail(where + ": its runs do not fill the page's " +
                  std::to_string(kLightmapPageTexels) + " texels exactly");
    }
  }
  if (reader.left() != 0) {
    return fail(std::to_string(reader.left()) + " bytes follow the last page");
  }
  map.pageCount = pageCount;
  // A block with a page count of 0 also counts as baked; a file that ends with its body returned
  // earlier with false.
  baked = true;
  return Status::Ok();
}

}  // namespace baker
