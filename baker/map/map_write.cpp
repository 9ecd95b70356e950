// Writing a map file: MapData::Save, with the lightmap pages run-length encoded.

#include <cstring>
#include <string>
#include <vector>

#include "baker/map/map_data.h"
#include "common/host_file.h"

using common::AtomicFile;
using common::HostPath;
using common::MapVertex;
using common::Status;

namespace baker {

namespace {

// Writes the map in the order the reader expects: first pass of the areas, lights, objects, second
// pass, then the lightmap pages. Save drives this through one MapWriter and ends with Commit,
// which gives the result of the whole write. Most counts come from the sizes of the vectors, and
// the copies of them inside the fixed records are renewed on the way out, so the file agrees with
// the sets in memory rather than with the records as loaded.
void StoreInt(std::uint8_t* bytes, std::int32_t value) {
  std::memcpy(bytes, &value, sizeof value);
}

// The first two words of an embedded set header: the set's counts as written.
void StoreSetCounts(std::uint8_t* header, const PolygonSet& set) {
  StoreInt(header, static_cast<std::int32_t>(set.vertices.size()));
  StoreInt(header + 4, static_cast<std::int32_t>(set.faces.size()));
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

  // Zeroes the working fields in a copy, so the normals in memory outlast the save. An empty set
  // still writes its two counts, 8 bytes.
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
  // Written as stored, not taken from the arrays: entries8 must hold entryCount + 1 entries and
  // the next two entryCount each, or a reader would lose its place.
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
    // The reader learns the number of further sets from this field alone, so it has to match what
    // WriteSecondPass writes.
    StoreInt(&record[kAreaGroupFurtherSetCount],
             static_cast<std::int32_t>(group.furtherSets.size()));
    out.Bytes(record.data(), record.size());
    // Just the base set goes here; part sets and further sets wait for the second pass.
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

Status MapData::Save(const ForEachPage& forEachPage) {
  if (loadFailed_) {
    return Status::Error("map " + HostPath(fileName) + " was not written: it did not load");
  }
  // The sign is tested first, since a negative count would become a huge one in the cast.
  // pageCount may be smaller than pages.size(); the pages beyond it are not written.
  if (pageCount < 0 || static_cast<std::size_t>(pageCount) > pages.size()) {
    return Status::Error("map " + HostPath(fileName) + " was not written: page count " +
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

  // Written even when it is 0. ReadLightmapBlock then reports the map as baked with no pages,
  // unlike a file that ends with the second pass.
  out.Int(pageCount);
  const auto count = static_cast<std::size_t>(pageCount);
  if (forEachPage) {
    std::vector<std::vector<TexelRun>> encoded(count);
    // Each call fills just its own slot of a vector that is already full size, so the threads need
    // no lock. The loop below writes in page order, whichever page was finished first.
    forEachPage(count, [&](std::size_t p) { encoded[p] = EncodeTexelRuns(pages[p]); });
    for (const std::vector<TexelRun>& runs : encoded) {
      out.Int(static_cast<std::int32_t>(runs.size()));
      out.Array(runs);
    }
  } else {
    // Encodes and writes page by page, so the runs of one page at a time are held in memory.
    for (std::size_t p = 0; p < count; ++p) {
      std::vector<TexelRun> runs = EncodeTexelRuns(pages[p]);
      out.Int(static_cast<std::int32_t>(runs.size()));
      out.Array(runs);
    }
  }

  return file.Commit();
}

}  // namespace baker
