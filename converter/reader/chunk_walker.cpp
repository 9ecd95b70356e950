#include "converter/reader/chunk_walker.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/host_file.h"
#include "common/program_end.h"
#include "converter/reader/chunk_handlers.h"
#include "converter/reader/read_scene.h"
#include "converter/reader/reader_state.h"
#include "converter/reader/scene_store.h"

namespace {

constexpr std::uint16_t kHierarchyId = 0x4F00;
constexpr std::uint16_t kTransparencyId = 0xA050;
// Far above any real scene; keeps a hostile length field from costing memory.
constexpr long kMaxFileSize = 256L * 1024 * 1024;

constexpr const char* kCannotOpenText =
    "\nCouldn't open any fucking file\n\nOrvandel filename.3ds\n";
constexpr const char* kNot3dsText = "\nYou should enter a 3ds-file\n";

std::vector<std::uint8_t> LoadWholeFile(const std::string& path) {
  // A folder opens as a stream on some systems and claims an endless size there.
  std::error_code error;
  if (std::filesystem::is_directory(HostPath(path), error)) {
    EndProgram(kCannotOpenText, path + ": is a folder, not a .3ds file");
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
  if (!file) EndProgram(kCannotOpenText, path + ": cannot open the file");
  long size = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    EndProgram(kCannotOpenText, path + ": cannot read the file");
  }
  if (size > kMaxFileSize) EndProgram("", path + ": the file is larger than 256 MiB");
  std::vector<std::uint8_t> bytes;
  ResizeOrDie(bytes, static_cast<std::size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    EndProgram(kCannotOpenText, path + ": cannot read the file");
  }
  return bytes;
}

// A node, mesh or morph key may still name an object slot that a later light,
// camera or hierarchy gave back; after the read such references mean "none".
void DropDanglingReferences(SceneStore& store) {
  for (std::size_t i = static_cast<std::size_t>(std::max(store.objectCount, 0));
       i < store.objects.size(); ++i) {
    store.objects[i].reset();
  }
  for (std::int32_t n = 0; n < store.trackNodeCount; ++n) {
    TrackNode& node = store.trackNodes[static_cast<std::size_t>(n)];
    if (node.object >= store.objectCount) node.object = -1;
    const KeyTrack& morph = store.morphTracks[static_cast<std::size_t>(n)];
    for (TrackKey* key = morph.firstKey; key != nullptr; key = key->next) {
      if (key->morphObject != kNoObject && key->morphObject >= store.objectCount) {
        key->morphObject = kNoObject;
      }
    }
  }
}

std::string Hex(std::uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", id);
  return text;
}

// A chunk must end inside the chunk that holds it and inside the file: one that
// runs past either was cut short or damaged, and reading on would give a scene
// that lacks part of the file. Chunks that fit cannot overlap, so the walk reads
// each header once.
void CheckChunkFits(const ChunkStream& stream, std::uint64_t start, std::uint16_t id,
                    std::uint64_t chunkEnd, std::uint64_t parentEnd) {
  if (chunkEnd > stream.Size()) {
    RefuseFile("cut short at offset " + std::to_string(stream.Size()) + ": the chunk " + Hex(id) +
               " at offset " + std::to_string(start) + " runs to offset " +
               std::to_string(chunkEnd));
  }
  if (chunkEnd > parentEnd) {
    RefuseFile("damaged at offset " + std::to_string(start) + ": the chunk " + Hex(id) +
               " runs to offset " + std::to_string(chunkEnd) +
               ", past the end of the chunk that holds it at offset " + std::to_string(parentEnd));
  }
}

struct DepthGuard {
  DepthGuard() {
    if (++readerState.depth > kMaxChunkDepth) {
      RefuseFile("chunks are nested deeper than " + std::to_string(kMaxChunkDepth) + " levels");
    }
  }
  ~DepthGuard() { --readerState.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

// clang-format off
const ChunkEntry ChunkTable[kChunkTableRows] = {
    // Rows whose handler acts.
    {0x0010, "RGB float", ReadRgbFloat},
    {0x0011, "RGB byte", ReadRgbByte},
    {0x0030, "WORD", ReadWord},
    {0x4000, "Object Block", ReadObjectBlock},
    {0x4110, "Vertex list", ReadVertexList},
    {0x4120, "Face list", ReadFaceList},
    {0x4130, "Face material", ReadFaceMaterial},
    {0x4140, "Mappings list", ReadMappingList},
    {0x4160, "Matrix", ReadLocalAxes},
    {0x4600, "Light", ReadLight},
    {0x4700, "Camera", ReadCamera},
    {0xA000, "Material name", ReadMaterialName},
    {0xA360, "Black Tint", ReadRgbByte},
    {0xA362, "White Tint", ReadRgbByte},
    {0xA364, "Red Tint", ReadRgbByte},
    {0xA366, "Green Tint", ReadRgbByte},
    {0xA368, "Blue Tint", ReadRgbByte},
    {0xA300, "Map filename", ReadMapFilename},
    {0xB008, "Frames", ReadFrames},
    {0xB010, "Track Obj. Name", ReadTrackObjectName},
    {0xB013, "Pivot point", ReadPivot},
    {0xB020, "Position keys", ReadPositionKeys},
    {0xB021, "Rotation keys", ReadRotationKeys},
    {0xB022, "Scale keys", ReadScaleKeys},
    {0xB026, "Morph keys", ReadMorphKeys},
    {0xB029, "Hide keys", ReadHideKeys},
    {0xB023, "FOV track", ReadFovTrack},
    {0xB024, "Roll track", ReadRollTrack},
    // Containers.
    {0xC23D, "Project", nullptr},
    {0x3DAA, "Material Library", nullptr},
    {0x2D2D, "Shape file", nullptr},
    {0x2D3D, "Loft file", nullptr},
    {0x4D4D, "Main", nullptr},
    {0x3D3D, "Object Mesh", nullptr},
    {0x1200, "Background color", nullptr},
    {0x2100, "Ambient color", nullptr},
    {0x4100, "Tri-Mesh", nullptr},
    {0x4F00, "Hierarchy", nullptr},
    {0xAFFF, "Material", nullptr},
    {0xA010, "Ambient color", nullptr},
    {0xA020, "Diffuse color", nullptr},
    {0xA030, "Specular color", nullptr},
    {0xA040, "Shininess", nullptr},
    {0xA041, "Shininess strength", nullptr},
    {0xA050, "Transparency", nullptr},
    {0xA052, "Transparency falloff", nullptr},
    {0xA053, "Reflection blur", nullptr},
    {0xA084, "Self Illumination", nullptr},
    {0xA200, "Texture map", nullptr},
    {0xA204, "Specular map", nullptr},
    {0xA210, "Opacity map", nullptr},
    {0xA33A, "Texture map 2", nullptr},
    {0xA33C, "Shininess map", nullptr},
    {0xA33D, "Self Illumination map", nullptr},
    {0xA220, "Reflection map", nullptr},
    {0xA230, "Bump map", nullptr},
    {0xA33E, "Texture mask", nullptr},
    {0xA348, "Specular mask", nullptr},
    {0xA342, "Opacity mask", nullptr},
    {0xA340, "Texture2 mask", nullptr},
    {0xA346, "Shininess mask", nullptr},
    {0xA34A, "Self Illumination mask", nullptr},
    {0xA34C, "Reflection mask", nullptr},
    {0xA344, "Bump mask", nullptr},
    {0xB000, "Keyframer data", nullptr},
    {0xB001, "Ambient key", nullptr},
    {0xB002, "Track info", nullptr},
    {0xB003, "Camera track", nullptr},
    {0xB004, "Camera target track", nullptr},
    {0xB005, "Pointlight track", nullptr},
    {0xB006, "Pointlight target track", nullptr},
    {0xB007, "Spotlight track", nullptr},
    // Rows whose handler keeps nothing.
    {0x4111, "Vertex flag list", KeepNothing},
    {0x4165, "Mesh color", KeepNothing},
    {0x4170, "Texture info", KeepNothing},
    {0x4150, "Smoothings", KeepNothing},
    {0x4659, "Light Range radius1", KeepNothing},
    {0x465A, "Light Range radius2", KeepNothing},
    {0x465B, "Light Multyplity", KeepNothing},
    {0x4610, "Spotlight", KeepNothing},
    {0x7001, "Viewport info", KeepNothing},
    {0xA081, "2Side: ON /flag/", KeepNothing},
    {0xA083, "Transparency: Add /flag/", KeepNothing},
    {0xA085, "WireFrame: ON /flag/", KeepNothing},
    {0xA087, "WireFrame thickness", KeepNothing},
    {0xA08A, "Transparency falloff: In /flag/", KeepNothing},
    {0xA08E, "WireFrame thickness: Unit /flag/", KeepNothing},
    {0xA088, "Self Illumination: FaceMap /flag/", KeepNothing},
    {0xA08C, "Shininess: Soften /flag/", KeepNothing},
    {0xA100, "Shadeing type", KeepNothing},
    {0xA351, "Texture flags", KeepNothing},
    {0xA353, "Texture Blur", KeepNothing},
    {0xA354, "U scale (1/x)", KeepNothing},
    {0xA356, "V scale (1/x)", KeepNothing},
    {0xA358, "U offset", KeepNothing},
    {0xA35A, "V offset", KeepNothing},
    {0xA35C, "Texture Rotation angle", KeepNothing},
    {0xB030, "Object number", KeepNothing},
};
// clang-format on

const ChunkEntry* FindChunk(std::uint16_t id) {
  for (const ChunkEntry& entry : ChunkTable) {
    if ((entry.id & 0xFFFFu) == id) return &entry;
  }
  return nullptr;
}

void KeepNothing(ChunkStream&, std::uint64_t) {}

void ReadName(ChunkStream& stream, char* buffer, std::size_t bufferSize) {
  const std::uint64_t start = stream.Tell();
  if (start >= stream.Size()) {
    buffer[0] = '\0';
    return;
  }
  const std::uint64_t zero = stream.NextZero();
  const std::size_t kept =
      static_cast<std::size_t>(std::min<std::uint64_t>(zero - start, bufferSize - 1));
  stream.Read(buffer, kept);
  buffer[kept] = '\0';
  // Past the terminating 0 byte, or at the end of the file without one.
  stream.Seek(std::min(zero + 1, stream.Size()));
}

void ChunkWalker(ChunkStream& stream, std::uint64_t end) {
  DepthGuard depth;
  while (stream.Tell() < end) {
    const std::uint64_t start = stream.Tell();
    std::uint16_t id = 0;
    std::uint32_t length = 0;
    if (!stream.ReadU16(id) || !stream.ReadU32(length)) {
      // A header that the end of the file cuts in two.
      if (start < stream.Size()) {
        RefuseFile("cut short at offset " + std::to_string(stream.Size()) +
                   ": a chunk header starts at offset " + std::to_string(start));
      }
      return;
    }
    if (length == 0) return;
    const std::uint64_t chunkEnd = start + length;
    CheckChunkFits(stream, start, id, chunkEnd, end);
    const ChunkEntry* entry = FindChunk(id);
    if (entry != nullptr && entry->handler != nullptr) {
      entry->handler(stream, chunkEnd);
    } else if (entry != nullptr) {
      readerState.currentContainerId = id;
      if (id == kTransparencyId) readerState.transparencyPending = 1;
      ChunkWalker(stream, chunkEnd);
      if (id == kHierarchyId) GiveUpCurrentObject();
      readerState.transparencyPending = 0;
    }
    stream.Seek(chunkEnd);
    if (stream.Error()) return;
  }
}

void ReadScene(const std::string& path) {
  readerState.transparencyPending = 0;
  std::printf("\n\n\n");
  std::vector<std::uint8_t> bytes = LoadWholeFile(path);
  if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'M') {
    EndProgram(kNot3dsText, path + ": not a .3ds file (it does not begin with \"MM\")");
  }

  readerState.currentContainerId = 0;
  readerState.path = path;
  readerState.depth = 0;
  readerState.sceneElements = 0;
  readerState.framesRead = false;

  sceneStore.Reset();
  ChunkStream stream(std::move(bytes));
  try {
    ChunkWalker(stream, stream.Size());
  } catch (const ProgramEnd&) {
    // A refused file leaves no half-read scene behind.
    sceneStore.Release();
    throw;
  }
  sceneStore.Finish();
  DropDanglingReferences(sceneStore);
}
