#include "baker/map/map_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "common/host_file.h"

MapData mapData;

namespace {

constexpr int kSetCountsSize = 8;  // vertex count and face count of an empty set
constexpr int kMinimumObjectSize = kMapObjectSize + 3 * kSetCountsSize;

void CopyName(char (&field)[256], const char* text) {
  std::size_t length = std::min<std::size_t>(std::strlen(text), sizeof field - 1);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

// Why a map cannot be read; caught in MapData::Load and returned as its Status.
struct BadMap {
  std::string what;
};

// Reads the map file front to back. Every count is checked against the bytes that
// are left (minus those promised to sets of the second pass) before anything is
// allocated for it, so a hostile count fails instead of allocating.
class MapReader {
 public:
  MapReader(std::FILE* file, long long size) : file_(file), size_(size) {}

  void Read(void* data, std::size_t bytes) {
    if (bytes == 0) return;
    if (static_cast<long long>(bytes) > size_ - position_ ||
        std::fread(data, 1, bytes, file_) != bytes) {
      throw BadMap{"ends early"};
    }
    position_ += static_cast<long long>(bytes);
  }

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
  void Claim(const std::string& what, std::int32_t count, long long recordSize) {
    if (static_cast<long long>(count) * recordSize > size_ - position_ - reserved_) {
      throw BadMap{what + " " + std::to_string(count) + " claims more data than the file holds"};
    }
  }

  // Bytes that sets of the second pass will need at least.
  void Reserve(long long bytes) { reserved_ += bytes; }
  void Release(long long bytes) { reserved_ -= bytes; }

  long long position() const { return position_; }

 private:
  std::FILE* file_;
  long long size_;
  long long position_ = 0;
  long long reserved_ = 0;
};

template <typename Record>
void ReadArray(MapReader& reader, std::vector<Record>& records, std::int32_t count) {
  records.resize(static_cast<std::size_t>(count));
  reader.Read(records.data(), records.size() * sizeof(Record));
}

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
      if (face.corners[c] >= set.vertices.size()) {
        throw BadMap{where + ": face " + std::to_string(f) + " uses vertex " +
                     std::to_string(face.corners[c]) + " of " +
                     std::to_string(set.vertices.size())};
      }
    }
  }
  polygonCount += static_cast<long long>(set.faces.size());
  if (polygonCount > std::numeric_limits<std::int32_t>::max()) {
    throw BadMap{"too many lit faces"};
  }
}

std::int32_t LoadInt(const std::uint8_t* bytes) {
  std::int32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

void StoreInt(std::uint8_t* bytes, std::int32_t value) {
  std::memcpy(bytes, &value, sizeof value);
}

// The first two words of an embedded set header: the set's counts as written.
void StoreSetCounts(std::uint8_t* header, const PolygonSet& set) {
  StoreInt(header, static_cast<std::int32_t>(set.vertices.size()));
  StoreInt(header + 4, static_cast<std::int32_t>(set.faces.size()));
}

std::string AreaName(std::size_t a) {
  return "area " + std::to_string(a + 1);
}

void ReadFirstPass(MapReader& reader, const std::string& where, MapArea& area) {
  reader.Read(area.fixedFields.data(), area.fixedFields.size());
  area.entryCount = reader.ReadCount(where + ": entry count", kMaxAreaEntries);
  ReadArray(reader, area.entries8, area.entryCount + 1);
  ReadArray(reader, area.entries64, area.entryCount);
  ReadArray(reader, area.entries4, area.entryCount);
  std::int32_t wordCount = reader.ReadCount(where + ": word count", kMaxAreaWords);
  ReadArray(reader, area.words, wordCount);
  reader.Reserve(kSetCountsSize);  // the area's own set

  std::int32_t partCount = reader.ReadCount(where + ": part count", kMaxAreaParts);
  reader.Claim(where + ": part count", partCount, kAreaPartSize + kSetCountsSize);
  area.parts.resize(static_cast<std::size_t>(partCount));
  for (AreaPart& part : area.parts) {
    reader.Read(part.record.data(), part.record.size());
    reader.Reserve(kSetCountsSize);
  }

  std::int32_t groupCount = reader.ReadCount(where + ": group count", kMaxAreaGroups);
  reader.Claim(where + ": group count", groupCount, kAreaGroupSize + kSetCountsSize);
  area.groups.resize(static_cast<std::size_t>(groupCount));
  for (std::size_t g = 0; g < area.groups.size(); ++g) {
    AreaGroup& group = area.groups[g];
    std::string groupName = where + ", group " + std::to_string(g + 1);
    reader.Read(group.record.data(), group.record.size());
    ReadSet(reader, groupName + " base set", group.baseSet);
    std::int32_t further = LoadInt(&group.record[kAreaGroupFurtherSetCount]);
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

// Writes through the atomic file; the first failed write is remembered and
// reported by Commit.
class MapWriter {
 public:
  explicit MapWriter(AtomicFile& file) : file_(file) {}

  void Bytes(const void* data, std::size_t size) { file_.Write(data, size); }
  void Int(std::int32_t value) { Bytes(&value, sizeof value); }
  template <typename Record>
  void Array(const std::vector<Record>& records) {
    Bytes(records.data(), records.size() * sizeof(Record));
  }

  void Set(const PolygonSet& set) {
    std::vector<MapVertex> vertices = set.vertices;
    for (MapVertex& vertex : vertices) {
      vertex.normalSampleCount = 0.0f;
      vertex.normal[0] = vertex.normal[1] = vertex.normal[2] = 0.0f;
    }
    Int(static_cast<std::int32_t>(vertices.size()));
    Array(vertices);
    Int(static_cast<std::int32_t>(set.faces.size()));
    Array(set.faces);
  }

 private:
  AtomicFile& file_;
};

void WriteFirstPass(MapWriter& out, const MapArea& area) {
  out.Bytes(area.fixedFields.data(), area.fixedFields.size());
  out.Int(area.entryCount);
  out.Array(area.entries8);
  out.Array(area.entries64);
  out.Array(area.entries4);
  out.Int(static_cast<std::int32_t>(area.words.size()));
  out.Array(area.words);
  out.Int(static_cast<std::int32_t>(area.parts.size()));
  for (const AreaPart& part : area.parts) {
    std::array<std::uint8_t, kAreaPartSize> record = part.record;
    StoreSetCounts(&record[kAreaPartSetHeader], part.set);
    out.Bytes(record.data(), record.size());
  }
  out.Int(static_cast<std::int32_t>(area.groups.size()));
  for (const AreaGroup& group : area.groups) {
    std::array<std::uint8_t, kAreaGroupSize> record = group.record;
    StoreSetCounts(&record[kAreaGroupBaseSetHeader], group.baseSet);
    StoreInt(&record[kAreaGroupFurtherSetCount],
             static_cast<std::int32_t>(group.furtherSets.size()));
    out.Bytes(record.data(), record.size());
    out.Set(group.baseSet);
  }
}

void WriteSecondPass(MapWriter& out, const MapArea& area) {
  out.Set(area.ownSet);
  for (const AreaPart& part : area.parts) out.Set(part.set);
  for (const AreaGroup& group : area.groups) {
    for (const PolygonSet& set : group.furtherSets) out.Set(set);
  }
}

}  // namespace

void MapData::SetFileName(const char* path) {
  CopyName(fileName, path);
}

void MapData::SetColourFileName(const char* path) {
  CopyName(colourFileName, path);
}

void MapData::Clear() {
  areas.clear();
  lights.clear();
  objects.clear();
  pages.clear();
  polygonCount = 0;
  bodyBytes = 0;
  pageCount = 0;
}

Status MapData::Load() {
  Clear();
  loadFailed_ = true;

  std::FILE* file = OpenFile(fileName, "rb");
  if (file == nullptr) {
    return Status::Error(std::string("cannot open map ") + fileName + ": " + std::strerror(errno));
  }
  const std::optional<std::int64_t> size = RegularFileSize(file);
  if (!size) {
    std::fclose(file);
    return Status::Error(std::string("cannot read map ") + fileName + ": not a regular file");
  }

  MapReader reader(file, *size);
  long long litFaces = 0;
  try {
    std::int32_t areaCount = reader.ReadCount("area count", kMaxAreas);
    for (std::int32_t a = 0; a < areaCount; ++a) {
      areas.push_back(std::make_unique<MapArea>());
      ReadFirstPass(reader, AreaName(static_cast<std::size_t>(a)), *areas.back());
    }

    std::int32_t lightCount = reader.ReadCount("light count");
    reader.Claim("light count", lightCount, sizeof(MapLight));
    ReadArray(reader, lights, lightCount);

    std::int32_t objectCount = reader.ReadCount("object count");
    reader.Claim("object count", objectCount, kMinimumObjectSize);
    objects.resize(static_cast<std::size_t>(objectCount));
    for (std::size_t o = 0; o < objects.size(); ++o) {
      MapObject& object = objects[o];
      std::string where = "object " + std::to_string(o + 1);
      reader.Read(object.record.data(), object.record.size());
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
    std::fclose(file);
    Clear();
    return Status::Error(std::string("cannot read map ") + fileName + ": " + bad.what);
  }
  // Whatever follows the second pass (an old lightmap block) is not read.
  std::fclose(file);
  polygonCount = static_cast<std::int32_t>(litFaces);
  bodyBytes = reader.position();
  loadFailed_ = false;
  return Status::Ok();
}

Status MapData::Save() {
  if (loadFailed_) {
    return Status::Error(std::string("map ") + fileName + " was not written: it did not load");
  }
  if (pageCount < 0 || static_cast<std::size_t>(pageCount) > pages.size()) {
    return Status::Error(std::string("map ") + fileName + " was not written: page count " +
                         std::to_string(pageCount) + " but " + std::to_string(pages.size()) +
                         " pages");
  }

  AtomicFile file(fileName);
  Status opened = file.Open();
  if (!opened.ok()) return opened;
  MapWriter out(file);

  out.Int(static_cast<std::int32_t>(areas.size()));
  for (const auto& area : areas) WriteFirstPass(out, *area);

  out.Int(static_cast<std::int32_t>(lights.size()));
  out.Array(lights);

  out.Int(static_cast<std::int32_t>(objects.size()));
  for (const MapObject& object : objects) {
    std::array<std::uint8_t, kMapObjectSize> record = object.record;
    StoreSetCounts(&record[kMapObjectSetHeaderA], object.setA);
    StoreSetCounts(&record[kMapObjectSetHeaderB], object.setB);
    StoreSetCounts(&record[kMapObjectSetHeaderC], object.setC);
    out.Bytes(record.data(), record.size());
    out.Set(object.setA);
    out.Set(object.setB);
    out.Set(object.setC);
  }

  for (const auto& area : areas) WriteSecondPass(out, *area);

  out.Int(pageCount);
  for (std::int32_t p = 0; p < pageCount; ++p) {
    std::vector<TexelRun> runs = EncodeTexelRuns(pages[static_cast<std::size_t>(p)]);
    out.Int(static_cast<std::int32_t>(runs.size()));
    out.Array(runs);
  }

  Status committed = file.Commit();
  if (!committed.ok()) return committed;
  std::printf("\n");
  return Status::Ok();
}

Status MapData::LoadTextureColours() {
  std::FILE* file = OpenFile(colourFileName, "rb");
  if (file == nullptr) {
    return Status::Error(std::string("cannot open colour file ") + colourFileName + ": " +
                         std::strerror(errno));
  }
  // The table holds 300 colours; anything beyond them is not read.
  std::memset(textureColours, 0, sizeof textureColours);
  std::fread(textureColours, 1, sizeof textureColours, file);
  bool failed = std::ferror(file) != 0;
  int readErrno = errno;
  std::fclose(file);
  if (failed) {
    return Status::Error(std::string("cannot read colour file ") + colourFileName + ": " +
                         std::strerror(readErrno));
  }
  return Status::Ok();
}
