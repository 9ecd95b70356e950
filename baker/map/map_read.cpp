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
using common::HostPath;
using common::MapFace;
using common::MapVertex;
using common::OpenFile;
using common::RegularFileSize;
using common::SeekFile;
using common::Status;

namespace baker {

namespace {

// Turns the bytes of a map file into MapData's records, and later the run-length block behind them
// into pages. Load has ReadMap go through the file once: the first pass of each area, the lights,
// the objects, then a second pass that brings the areas' lit sets. One MapReader carries the
// position and the bytes still owed to that second pass, which the first pass adds up and the
// second takes off again. ReadLightmapBlock opens the file anew and starts at the bodyBytes that
// Load left, so it has to come after a successful Load of the same file.
constexpr int kSetCountsSize = 8;  // vertex count and face count of an empty set
// The smallest object is its record and three empty sets: 832 + 3 * 8 = 856 bytes.
constexpr int kMinimumObjectSize = kMapObjectSize + 3 * kSetCountsSize;
// At least 65 runs (16384 / 254, rounded up) and their count make up a page.
constexpr std::int64_t kMinimumPageBytes = 4 + 4 * 65;

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Reads the map file front to back. Every count is checked against the bytes that
// are left (minus those promised to sets of the second pass) before anything is
// allocated for it, so a hostile count fails instead of allocating. Each step
// returns why the map cannot be read, without the file's name, which Load adds.
class MapReader {
 public:
  MapReader(std::FILE* file, std::int64_t size) : bytes_(file, 0, size) {}

  Status Read(void* data, std::int64_t bytes) {
    if (!bytes_.Read(data, bytes)) return Status::Error("ends early: " + bytes_.Shortfall(bytes));
    return Status::Ok();
  }

  // A fixed-size record kept as the file holds it.
  template <std::size_t Size>
  Status ReadRecord(std::array<std::uint8_t, Size>& record) {
    return Read(record.data(), static_cast<std::int64_t>(Size));
  }

  // A negative limit means no upper limit. A count that is refused stays in count, so callers must
  // look at the status before using it.
  Status ReadCount(const std::string& what, std::int32_t& count, int limit = -1) {
    count = 0;
    if (Status read = Read(&count, sizeof count); !read.ok()) return read;
    if (count < 0) return Status::Error(what + " is negative (" + std::to_string(count) + ")");
    if (limit >= 0 && count > limit) {
      return Status::Error(what + " " + std::to_string(count) + " exceeds the limit of " +
                           std::to_string(limit));
    }
    return Status::Ok();
  }

  // Fails when count records of recordSize bytes cannot fit in what is left.
  Status Claim(const std::string& what, std::int32_t count, std::int64_t recordSize) const {
    // The product is formed in 64 bits, so a huge count cannot wrap around and pass. With 1000
    // bytes left, 200 of them reserved, and records of 504 bytes, one record fits (504 of 800) and
    // two fail (1008).
    if (std::int64_t{count} * recordSize > bytes_.left() - reserved_) {
      return Status::Error(what + " " + std::to_string(count) +
                           " claims more data than the file holds");
    }
    return Status::Ok();
  }

  // Bytes that sets of the second pass will need at least.
  void Reserve(std::int64_t bytes) { reserved_ += bytes; }
  // Called just before a promised set is read, since its two counts are then about to be taken
  // from the bytes left.
  void Release(std::int64_t bytes) { reserved_ -= bytes; }

  std::int64_t position() const { return bytes_.offset(); }

 private:
  BoundedReader bytes_;
  std::int64_t reserved_ = 0;
};

// Checks nothing itself: count must already be known not to be negative and be bounded by a limit
// or a claim, because the resize comes before the read. The bytes go straight into the records, so
// the layout of Record in memory has to be the layout in the file.
template <typename Record>
Status ReadArray(MapReader& reader, std::vector<Record>& records, std::int32_t count) {
  records.resize(static_cast<std::size_t>(count));
  return reader.Read(records.data(), static_cast<std::int64_t>(records.size() * sizeof(Record)));
}

// A count, checked against what is left for records of recordSize bytes.
Status ReadClaimedCount(MapReader& reader, const std::string& what, std::int64_t recordSize,
                        std::int32_t& count, int limit = -1) {
  if (Status read = reader.ReadCount(what, count, limit); !read.ok()) return read;
  return reader.Claim(what, count, recordSize);
}

// The face count lies behind the vertex array, so it can be checked only after the vertices are
// read. On failure the set may be partly filled; Load then clears the whole map.
Status ReadSet(MapReader& reader, const std::string& where, PolygonSet& set) {
  std::int32_t vertexCount = 0;
  std::int32_t faceCount = 0;
  Status status =
      ReadClaimedCount(reader, where + ": vertex count", sizeof(MapVertex), vertexCount);
  if (status.ok()) status = ReadArray(reader, set.vertices, vertexCount);
  if (status.ok()) {
    status = ReadClaimedCount(reader, where + ": face count", sizeof(MapFace), faceCount);
  }
  if (status.ok()) status = ReadArray(reader, set.faces, faceCount);
  return status;
}

// The baker follows the corner indices of lit faces into the vertex array.
Status CheckLitSet(const std::string& where, const PolygonSet& set, long long& polygonCount) {
  for (std::size_t f = 0; f < set.faces.size(); ++f) {
    const MapFace& face = set.faces[f];
    // At most four corners are checked, even if cornerCount is larger.
    int corners = std::min<int>(face.cornerCount, 4);
    for (int c = 0; c < corners; ++c) {
      // An index equal to the vertex count is already out of range: with 8 vertices, 0 to 7 pass
      // and 8 fails.
      if (face.corners[c] >= set.vertices.size()) {
        return Status::Error(where + ": face " + std::to_string(f) + " uses vertex " +
                             std::to_string(face.corners[c]) + " of " +
                             std::to_string(set.vertices.size()));
      }
    }
  }
  // The total runs across all lit sets of the map and is checked after each one, so Load can
  // narrow it to 32 bits without loss.
  polygonCount += static_cast<long long>(set.faces.size());
  if (polygonCount > std::numeric_limits<std::int32_t>::max()) {
    return Status::Error("too many lit faces");
  }
  return Status::Ok();
}

// For sets that get baked. Base sets and set C go through ReadSet directly, so their corner
// indices are not checked and their faces not counted.
Status ReadLitSet(MapReader& reader, const std::string& where, PolygonSet& set,
                  long long& polygonCount) {
  if (Status read = ReadSet(reader, where, set); !read.ok()) return read;
  return CheckLitSet(where, set, polygonCount);
}

// Copies the bytes because a field inside a byte record need not be aligned for an int.
std::int32_t LoadInt(const std::uint8_t* bytes) {
  std::int32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Messages number areas from 1, while the index starts at 0.
std::string AreaName(std::size_t a) {
  return "area " + std::to_string(a + 1);
}

// A group's base set follows its record at once and is read here. Its further sets come in the
// second pass, so here they are merely counted and reserved. The claim asks for 456 + 8 = 464
// bytes a group, the record and an empty base set.
Status ReadGroups(MapReader& reader, const std::string& where, MapArea& area) {
  std::int32_t groupCount = 0;
  if (Status read = ReadClaimedCount(reader, where + ": group count",
                                     kAreaGroupSize + kSetCountsSize, groupCount, kMaxAreaGroups);
      !read.ok()) {
    return read;
  }
  area.groups.resize(static_cast<std::size_t>(groupCount));
  for (std::size_t g = 0; g < area.groups.size(); ++g) {
    AreaGroup& group = area.groups[g];
    std::string groupName = where + ", group " + std::to_string(g + 1);
    Status status = reader.ReadRecord(group.record);
    if (status.ok()) status = ReadSet(reader, groupName + " base set", group.baseSet);
    if (!status.ok()) return status;
    // The count stays in the record, and ReadSecondPass takes it from there again; the checks
    // below are what make that later use valid.
    std::int32_t further = LoadInt(&group.record[kAreaGroupFurtherSetCount]);
    if (further < 0) {
      return Status::Error(groupName + ": further set count is negative (" +
                           std::to_string(further) + ")");
    }
    if (Status claimed = reader.Claim(groupName + ": further set count", further, kSetCountsSize);
        !claimed.ok()) {
      return claimed;
    }
    // Three further sets hold back 24 bytes, which the counts read after this can no longer claim.
    reader.Reserve(static_cast<long long>(further) * kSetCountsSize);
  }
  return Status::Ok();
}

Status ReadFirstPass(MapReader& reader, const std::string& where, MapArea& area) {
  std::int32_t wordCount = 0;
  Status status = reader.ReadRecord(area.fixedFields);
  if (status.ok())
    status = reader.ReadCount(where + ": entry count", area.entryCount, kMaxAreaEntries);
  // This array has one entry more than entryCount, so an area without entries still has one here.
  // The four arrays need no claim, as their limits keep them below 8000 bytes together: 100 * 8 +
  // 99 * 64 + 99 * 4 + 106 * 4 = 7956.
  if (status.ok()) status = ReadArray(reader, area.entries8, area.entryCount + 1);
  if (status.ok()) status = ReadArray(reader, area.entries64, area.entryCount);
  if (status.ok()) status = ReadArray(reader, area.entries4, area.entryCount);
  if (status.ok()) status = reader.ReadCount(where + ": word count", wordCount, kMaxAreaWords);
  if (status.ok()) status = ReadArray(reader, area.words, wordCount);
  if (!status.ok()) return status;
  reader.Reserve(kSetCountsSize);  // the area's own set

  std::int32_t partCount = 0;
  // A part is claimed at 496 + 8 = 504 bytes although its set comes much later. Each turn of the
  // loop below reads 496 bytes and reserves 8, which uses up just what was claimed for that part.
  if (Status read = ReadClaimedCount(reader, where + ": part count", kAreaPartSize + kSetCountsSize,
                                     partCount, kMaxAreaParts);
      !read.ok()) {
    return read;
  }
  area.parts.resize(static_cast<std::size_t>(partCount));
  for (AreaPart& part : area.parts) {
    if (Status read = reader.ReadRecord(part.record); !read.ok()) return read;
    reader.Reserve(kSetCountsSize);
  }
  return ReadGroups(reader, where, area);
}

// Reads the sets in file order: the area's own set, those of the parts, then the further sets
// group by group. These are the same sets that the first pass reserved bytes for, so each release
// matches one reservation.
Status ReadSecondPass(MapReader& reader, const std::string& where, MapArea& area,
                      long long& polygonCount) {
  auto readLit = [&](const std::string& name, PolygonSet& set) {
    // Must come before the read; otherwise the set's own 8 bytes would count as owed to others and
    // could make its claims fail.
    reader.Release(kSetCountsSize);
    return ReadLitSet(reader, name, set, polygonCount);
  };
  if (Status read = readLit(where + " own set", area.ownSet); !read.ok()) return read;
  for (std::size_t p = 0; p < area.parts.size(); ++p) {
    if (Status read = readLit(where + ", part " + std::to_string(p + 1), area.parts[p].set);
        !read.ok()) {
      return read;
    }
  }
  for (std::size_t g = 0; g < area.groups.size(); ++g) {
    AreaGroup& group = area.groups[g];
    // ReadGroups has refused negative counts and those too large for the file, so the cast and the
    // resize are bounded.
    group.furtherSets.resize(
        static_cast<std::size_t>(LoadInt(&group.record[kAreaGroupFurtherSetCount])));
    for (std::size_t s = 0; s < group.furtherSets.size(); ++s) {
      if (Status read = readLit(
              where + ", group " + std::to_string(g + 1) + " further set " + std::to_string(s + 1),
              group.furtherSets[s]);
          !read.ok()) {
        return read;
      }
    }
  }
  return Status::Ok();
}

// An object's three sets follow its record directly, so nothing is reserved for them.
Status ReadObjects(MapReader& reader, std::vector<MapObject>& objects, long long& litFaces) {
  std::int32_t objectCount = 0;
  if (Status read = ReadClaimedCount(reader, "object count", kMinimumObjectSize, objectCount);
      !read.ok()) {
    return read;
  }
  objects.resize(static_cast<std::size_t>(objectCount));
  for (std::size_t o = 0; o < objects.size(); ++o) {
    MapObject& object = objects[o];
    std::string where = "object " + std::to_string(o + 1);
    Status status = reader.ReadRecord(object.record);
    if (status.ok()) status = ReadLitSet(reader, where + " set A", object.setA, litFaces);
    if (status.ok()) status = ReadLitSet(reader, where + " set B", object.setB, litFaces);
    if (status.ok()) status = ReadSet(reader, where + " set C", object.setC);
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

// The whole map, front to back, into map's records.
Status ReadMap(MapReader& reader, MapData& map, long long& litFaces) {
  std::int32_t areaCount = 0;
  // The limit of 200 is enough without a claim, because areas are added one by one and a short
  // file stops at the first area it cannot fill.
  if (Status read = reader.ReadCount("area count", areaCount, kMaxAreas); !read.ok()) return read;
  for (std::int32_t a = 0; a < areaCount; ++a) {
    map.areas.push_back(std::make_unique<MapArea>());
    if (Status read =
            ReadFirstPass(reader, AreaName(static_cast<std::size_t>(a)), *map.areas.back());
        !read.ok()) {
      return read;
    }
  }

  std::int32_t lightCount = 0;
  // The claim leaves out the bytes reserved by the areas, so a light count cannot eat into the
  // second pass.
  Status status = ReadClaimedCount(reader, "light count", sizeof(MapLight), lightCount);
  if (status.ok()) status = ReadArray(reader, map.lights, lightCount);
  if (status.ok()) status = ReadObjects(reader, map.objects, litFaces);
  // Starts only when all areas, lights and objects are in, as the file puts the second pass last.
  for (std::size_t a = 0; status.ok() && a < map.areas.size(); ++a) {
    status = ReadSecondPass(reader, AreaName(a), *map.areas[a], litFaces);
  }
  return status;
}

}  // namespace

Status MapData::Load() {
  Clear();
  // Set before the first return, so an early exit or an exception leaves it true and Save refuses
  // to write an empty map over the file. It is reset only once everything is read.
  loadFailed_ = true;

  FileHandle file(OpenFile(fileName, "rb"), &std::fclose);
  if (!file) {
    return Status::Error("cannot open map " + HostPath(fileName) + ": " + std::strerror(errno));
  }
  const std::optional<std::int64_t> size = RegularFileSize(file.get());
  if (!size) {
    return Status::Error("cannot read map " + HostPath(fileName) + ": not a regular file");
  }

  MapReader reader(file.get(), *size);
  long long litFaces = 0;
  Status read = Status::Ok();
  try {
    read = ReadMap(reader, *this, litFaces);
  } catch (const std::bad_alloc&) {
    Clear();  // the caller reports it; what was read is given back first
    throw;
  }
  if (!read.ok()) {
    Clear();
    return Status::Error("cannot read map " + HostPath(fileName) + ": " + read.message());
  }
  // Whatever follows the second pass (an old lightmap block) is not read.
  polygonCount = static_cast<std::int32_t>(litFaces);
  // The reader now stands just behind the last set, where a lightmap block would begin.
  bodyBytes = reader.position();
  loadFailed_ = false;
  return Status::Ok();
}

// baked turns true only at the very end, so it is false after a failure as well as for a map
// without a block; the status tells the two apart.
Status ReadLightmapBlock(MapData& map, bool& baked) {
  baked = false;
  map.pages.clear();
  map.pageCount = 0;
  const std::string name = map.fileName;
  // Drops the pages decoded so far, so a failure never leaves part of a block in the map.
  auto fail = [&](const std::string& why) {
    map.pages.clear();
    map.pageCount = 0;
    return Status::Error("cannot read the lightmap pages of map " + HostPath(name) + ": " + why);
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
  // A page takes at least 4 + 4 * 65 = 264 bytes, so two pages need 528 bytes behind the count.
  // Checked before the reserve below, which sets aside 65536 bytes for each page.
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
    // A rough bound that keeps the buffer to 65536 bytes; whether the runs really fill the page is
    // found out by DecodeTexelRuns.
    if (runCount < 1 || runCount > kLightmapPageTexels) {
      return fail(where + ": run count " + std::to_string(runCount) + " is not within 1 to " +
                  std::to_string(kLightmapPageTexels));
    }
    runs.resize(static_cast<std::size_t>(runCount));
    if (!reader.Read(runs.data(), std::int64_t{runCount} * 4)) {
      return fail(where + " ends early: " + reader.Shortfall(std::int64_t{runCount} * 4));
    }
    // The page is decoded in place and joins the map before its runs are checked; fail removes it
    // again if they are wrong.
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
  baked = true;
  return Status::Ok();
}

}  // namespace baker
