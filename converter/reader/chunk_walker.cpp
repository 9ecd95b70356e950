/*
 * Reads a .3ds file into a SceneStore by walking its nested chunks. ReadScene loads the file
 * whole, resets the state and the store, and starts ChunkWalker over all the bytes. WalkChunks
 * reads a header, looks its id up with FindChunk, and then calls the row's handler, walks into a
 * container through ChunkWalker again, or passes over an unknown chunk. The handlers share one
 * ReaderContext, so the order of the chunks matters. A refusal during the walk stops the outer
 * walks too and releases the store.
 */
#include "converter/reader/chunk_walker.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/host_file.h"
#include "converter/reader/chunk_handlers.h"
#include "converter/reader/chunk_ids.h"
#include "converter/reader/read_scene.h"
#include "converter/reader/reader_state.h"
#include "converter/reader/scene_store.h"

using common::Console;
using common::HostPath;
using common::OpenFile;
using common::Status;

namespace converter {

namespace {

// Far above any real scene; keeps a hostile length field from costing memory.
constexpr long kMaxFileSize = 256L * 1024 * 1024;

// The reader's own lines, word for word as it has always printed them (scripts and
// users compare them): kept on purpose, not to be tidied.
constexpr const char* kCannotOpenText =
    "\nCouldn't open any fucking file\n\nOrvandel filename.3ds\n";
constexpr const char* kNot3dsText = "\nYou should enter a 3ds-file\n";

Status LoadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  // A folder opens as a stream on some systems and claims an endless size there.
  std::error_code error;
  if (std::filesystem::is_directory(HostPath(path), error)) {
    return Status::Error(path + ": is a folder, not a .3ds file", kCannotOpenText);
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
  if (!file) return Status::Error(path + ": cannot open the file", kCannotOpenText);
  // size stays -1 when the seek fails, and ftell gives -1 when it fails, so one test covers both.
  // The second fseek goes back to the start, without which fread would find nothing.
  long size = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    return Status::Error(path + ": cannot read the file", kCannotOpenText);
  }
  // Tested before the buffer is sized; a file of exactly 256 MiB passes. An empty file gives an
  // empty buffer and no error here, and is refused by ReadScene's look at the first two bytes.
  if (size > kMaxFileSize) return Status::Error(path + ": the file is larger than 256 MiB");
  bytes.resize(static_cast<std::size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return Status::Error(path + ": cannot read the file", kCannotOpenText);
  }
  return Status::Ok();
}

// A node, mesh or morph key may still name an object slot that a later light,
// camera or hierarchy gave back; after the read such references mean "none".
void DropDanglingReferences(SceneStore& store) {
  // Slots from objectCount on may still hold an object that was given up and not replaced. With a
  // count of 3, slots 3 and up are freed, and a node that names slot 3 gets -1 while one that
  // names 2 keeps it. std::max keeps a negative count from turning into a huge index.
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
Status CheckChunkFits(const ReaderContext& reader, std::uint64_t start, std::uint16_t id,
                      std::uint64_t chunkEnd, std::uint64_t parentEnd) {
  const ChunkStream& stream = reader.stream;
  // The file's end is tested first, so a chunk that overruns both its parent and the file is
  // reported as cut short. With a parent ending at 500 in a file of 800 bytes, a chunk to 900 is
  // cut short, one to 600 is damaged and one to 500 fits.
  if (chunkEnd > stream.Size()) {
    return RefuseFile(reader, "cut short at offset " + std::to_string(stream.Size()) +
                                  ": the chunk " + Hex(id) + " at offset " + std::to_string(start) +
                                  " runs to offset " + std::to_string(chunkEnd));
  }
  if (chunkEnd > parentEnd) {
    return RefuseFile(reader, "damaged at offset " + std::to_string(start) + ": the chunk " +
                                  Hex(id) + " runs to offset " + std::to_string(chunkEnd) +
                                  ", past the end of the chunk that holds it at offset " +
                                  std::to_string(parentEnd));
  }
  return Status::Ok();
}

// Counts the walks active for as long as one walk lasts.
class DepthGuard {
 public:
  // Counting out in the destructor restores the depth on early returns and exceptions too. A copy
  // would count out a second time, hence the deleted copy operations.
  explicit DepthGuard(ReaderState& state) : state_(state) { ++state_.depth; }
  ~DepthGuard() { --state_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  ReaderState& state_;
};

// The bytes of a chunk header: the id and the length.
constexpr std::uint64_t kChunkHeaderBytes = 6;

// The walk over one chunk's children, or over the file's top level.
Status WalkChunks(ReaderContext& reader, std::uint64_t end) {
  ChunkStream& stream = reader.stream;
  ReaderState& state = reader.state;
  // A chunk's end was checked against the file's; the top level ends with the file.
  const bool insideChunk = state.depth > 1;
  while (stream.Tell() < end) {
    const std::uint64_t start = stream.Tell();
    // Fewer bytes than a header left in a chunk that fits: what remains of it holds
    // no chunk, as writers leave padding or a payload word in a container.
    if (insideChunk && end - start < kChunkHeaderBytes) return Status::Ok();
    std::uint16_t id = 0;
    std::uint32_t length = 0;
    // Only the top level can fall short here: inside a chunk at least six bytes are left and its
    // end lies within the file. So 1 to 5 stray bytes after the last top-level chunk refuse the
    // file, while in a container they are passed over.
    if (!stream.ReadU16(id) || !stream.ReadU32(length)) {
      // A header that the end of the file cuts in two.
      if (start < stream.Size()) {
        return RefuseFile(reader, "cut short at offset " + std::to_string(stream.Size()) +
                                      ": a chunk header starts at offset " + std::to_string(start));
      }
      return Status::Ok();
    }
    // A zero length would send the seek at the bottom back to this same header for ever. It ends
    // this walk without an error, and the walk above goes on after its container.
    if (length == 0) return Status::Ok();
    // The length counts the header: a chunk at 100 of length 20 has its content at 106 and ends at
    // 120. The sum is 64-bit, as a length near the 32-bit maximum would wrap.
    const std::uint64_t chunkEnd = start + length;
    if (Status fits = CheckChunkFits(reader, start, id, chunkEnd, end); !fits.ok()) return fits;
    const ChunkEntry* entry = FindChunk(id);
    if (entry != nullptr && entry->handler != nullptr) {
      if (Status handled = entry->handler(reader, chunkEnd); !handled.ok()) return handled;
    } else if (entry != nullptr) {
      // Set before the children are walked, so their handlers can see it. It is not put back
      // afterwards: it names the container entered last, which after a nested one is not the
      // parent.
      state.currentContainerId = id;
      // Stands while the children of a transparency chunk are walked; the next container to end
      // clears it, even one nested inside.
      if (id == chunk_id::kTransparency) state.transparencyPending = 1;
      if (Status walked = ChunkWalker(reader, chunkEnd); !walked.ok()) return walked;
      if (id == chunk_id::kHierarchy) GiveUpCurrentObject(reader);
      state.transparencyPending = 0;
    }
    // Brings the position to the chunk's end however much was consumed: a handler may read only
    // part of its chunk or, like KeepNothing, none of it, and a container's walk may stop early at
    // padding or a zero length.
    stream.Seek(chunkEnd);
  }
  return Status::Ok();
}

}  // namespace

// clang-format off
const ChunkEntry ChunkTable[kChunkTableRows] = {
    // Rows whose handler acts.
    {chunk_id::kRgbFloat, "RGB float", ReadRgbFloat},
    {chunk_id::kRgbByte, "RGB byte", ReadRgbByte},
    {chunk_id::kWord, "WORD", ReadWord},
    {chunk_id::kObjectBlock, "Object Block", ReadObjectBlock},
    {chunk_id::kVertexList, "Vertex list", ReadVertexList},
    {chunk_id::kFaceList, "Face list", ReadFaceList},
    {chunk_id::kFaceMaterial, "Face material", ReadFaceMaterial},
    {chunk_id::kMappingsList, "Mappings list", ReadMappingList},
    {chunk_id::kMatrix, "Matrix", ReadLocalAxes},
    {chunk_id::kLight, "Light", ReadLight},
    {chunk_id::kCamera, "Camera", ReadCamera},
    {chunk_id::kMaterialName, "Material name", ReadMaterialName},
    {chunk_id::kBlackTint, "Black Tint", ReadRgbByte},
    {chunk_id::kWhiteTint, "White Tint", ReadRgbByte},
    {chunk_id::kRedTint, "Red Tint", ReadRgbByte},
    {chunk_id::kGreenTint, "Green Tint", ReadRgbByte},
    {chunk_id::kBlueTint, "Blue Tint", ReadRgbByte},
    {chunk_id::kMapFilename, "Map filename", ReadMapFilename},
    {chunk_id::kFrames, "Frames", ReadFrames},
    {chunk_id::kTrackObjName, "Track Obj. Name", ReadTrackObjectName},
    {chunk_id::kPivotPoint, "Pivot point", ReadPivot},
    {chunk_id::kPositionKeys, "Position keys", ReadPositionKeys},
    {chunk_id::kRotationKeys, "Rotation keys", ReadRotationKeys},
    {chunk_id::kScaleKeys, "Scale keys", ReadScaleKeys},
    {chunk_id::kMorphKeys, "Morph keys", ReadMorphKeys},
    {chunk_id::kHideKeys, "Hide keys", ReadHideKeys},
    {chunk_id::kFovTrack, "FOV track", ReadFovTrack},
    {chunk_id::kRollTrack, "Roll track", ReadRollTrack},
    // Containers.
    {chunk_id::kProject, "Project", nullptr},
    {chunk_id::kMaterialLibrary, "Material Library", nullptr},
    {chunk_id::kShapeFile, "Shape file", nullptr},
    {chunk_id::kLoftFile, "Loft file", nullptr},
    {chunk_id::kMain, "Main", nullptr},
    {chunk_id::kObjectMesh, "Object Mesh", nullptr},
    {chunk_id::kBackgroundColor, "Background color", nullptr},
    {chunk_id::kAmbientColor, "Ambient color", nullptr},
    {chunk_id::kTriMesh, "Tri-Mesh", nullptr},
    {chunk_id::kHierarchy, "Hierarchy", nullptr},
    {chunk_id::kMaterial, "Material", nullptr},
    {chunk_id::kMaterialAmbientColor, "Ambient color", nullptr},
    {chunk_id::kDiffuseColor, "Diffuse color", nullptr},
    {chunk_id::kSpecularColor, "Specular color", nullptr},
    {chunk_id::kShininess, "Shininess", nullptr},
    {chunk_id::kShininessStrength, "Shininess strength", nullptr},
    {chunk_id::kTransparency, "Transparency", nullptr},
    {chunk_id::kTransparencyFalloff, "Transparency falloff", nullptr},
    {chunk_id::kReflectionBlur, "Reflection blur", nullptr},
    {chunk_id::kSelfIllumination, "Self Illumination", nullptr},
    {chunk_id::kTextureMap, "Texture map", nullptr},
    {chunk_id::kSpecularMap, "Specular map", nullptr},
    {chunk_id::kOpacityMap, "Opacity map", nullptr},
    {chunk_id::kTextureMap2, "Texture map 2", nullptr},
    {chunk_id::kShininessMap, "Shininess map", nullptr},
    {chunk_id::kSelfIlluminationMap, "Self Illumination map", nullptr},
    {chunk_id::kReflectionMap, "Reflection map", nullptr},
    {chunk_id::kBumpMap, "Bump map", nullptr},
    {chunk_id::kTextureMask, "Texture mask", nullptr},
    {chunk_id::kSpecularMask, "Specular mask", nullptr},
    {chunk_id::kOpacityMask, "Opacity mask", nullptr},
    {chunk_id::kTexture2Mask, "Texture2 mask", nullptr},
    {chunk_id::kShininessMask, "Shininess mask", nullptr},
    {chunk_id::kSelfIlluminationMask, "Self Illumination mask", nullptr},
    {chunk_id::kReflectionMask, "Reflection mask", nullptr},
    {chunk_id::kBumpMask, "Bump mask", nullptr},
    {chunk_id::kKeyframerData, "Keyframer data", nullptr},
    {chunk_id::kAmbientKey, "Ambient key", nullptr},
    {chunk_id::kTrackInfo, "Track info", nullptr},
    {chunk_id::kCameraTrack, "Camera track", nullptr},
    {chunk_id::kCameraTargetTrack, "Camera target track", nullptr},
    {chunk_id::kPointlightTrack, "Pointlight track", nullptr},
    {chunk_id::kPointlightTargetTrack, "Pointlight target track", nullptr},
    {chunk_id::kSpotlightTrack, "Spotlight track", nullptr},
    // Rows whose handler keeps nothing.
    {chunk_id::kVertexFlagList, "Vertex flag list", KeepNothing},
    {chunk_id::kMeshColor, "Mesh color", KeepNothing},
    {chunk_id::kTextureInfo, "Texture info", KeepNothing},
    {chunk_id::kSmoothings, "Smoothings", KeepNothing},
    {chunk_id::kLightRangeRadius1, "Light Range radius1", KeepNothing},
    {chunk_id::kLightRangeRadius2, "Light Range radius2", KeepNothing},
    {chunk_id::kLightMultiplier, "Light Multyplity", KeepNothing},
    {chunk_id::kSpotlight, "Spotlight", KeepNothing},
    {chunk_id::kViewportInfo, "Viewport info", KeepNothing},
    {chunk_id::kTwoSided, "2Side: ON /flag/", KeepNothing},
    {chunk_id::kTransparencyAdd, "Transparency: Add /flag/", KeepNothing},
    {chunk_id::kWireFrameOn, "WireFrame: ON /flag/", KeepNothing},
    {chunk_id::kWireFrameThickness, "WireFrame thickness", KeepNothing},
    {chunk_id::kTransparencyFalloffIn, "Transparency falloff: In /flag/", KeepNothing},
    {chunk_id::kWireFrameThicknessUnit, "WireFrame thickness: Unit /flag/", KeepNothing},
    {chunk_id::kSelfIlluminationFaceMap, "Self Illumination: FaceMap /flag/", KeepNothing},
    {chunk_id::kShininessSoften, "Shininess: Soften /flag/", KeepNothing},
    {chunk_id::kShadingType, "Shadeing type", KeepNothing},
    {chunk_id::kTextureFlags, "Texture flags", KeepNothing},
    {chunk_id::kTextureBlur, "Texture Blur", KeepNothing},
    {chunk_id::kUScale, "U scale (1/x)", KeepNothing},
    {chunk_id::kVScale, "V scale (1/x)", KeepNothing},
    {chunk_id::kUOffset, "U offset", KeepNothing},
    {chunk_id::kVOffset, "V offset", KeepNothing},
    {chunk_id::kTextureRotationAngle, "Texture Rotation angle", KeepNothing},
    {chunk_id::kObjectNumber, "Object number", KeepNothing},
};
// clang-format on

const ChunkEntry* FindChunk(std::uint16_t id) {
  // The first row with the id wins, so a second row for it would have no effect. The caller tells
  // two cases apart: null is an unknown id, while a row with a null handler is a container.
  for (const ChunkEntry& entry : ChunkTable) {
    if ((entry.id & 0xFFFFu) == id) return &entry;
  }
  return nullptr;
}

// The payload is passed over by the seek in WalkChunks. The row still matters: with a null handler
// the chunk would be walked as a container and its payload taken for chunk headers.
Status KeepNothing(ReaderContext&, std::uint64_t) {
  return Status::Ok();
}

// bufferSize must be at least 1, as the NUL takes one place. A long name is cut, but the position
// passes all of it: with 11 places, "LongObjectName" is kept as "LongObject" and the stream moves
// on 15 bytes.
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

// The guard counts this walk before the test, so the walk over the whole file has depth 1 and
// WalkChunks can take anything above 1 as being inside a chunk. The limit bounds the recursion,
// and with it the call stack that deeply nested containers use.
Status ChunkWalker(ReaderContext& reader, std::uint64_t end) {
  DepthGuard depth(reader.state);
  if (reader.state.depth > kMaxChunkDepth) {
    return RefuseFile(
        reader, "chunks are nested deeper than " + std::to_string(kMaxChunkDepth) + " levels");
  }
  return WalkChunks(reader, end);
}

Status ReadScene(const std::string& path, SceneStore& store, ReaderState& state, Console& console) {
  state.transparencyPending = 0;
  console.Write("\n\n\n");
  std::vector<std::uint8_t> bytes;
  Status status = LoadWholeFile(path, bytes);
  // The size is tested before the bytes are indexed. A failure up to here returns ahead of Reset,
  // so the store still holds what it held before the call.
  if (status.ok() && (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'M')) {
    status = Status::Error(path + ": not a .3ds file (it does not begin with \"MM\")", kNot3dsText);
  }
  if (!status.ok()) return status;

  // state outlives a read, so these are set anew: a depth left above 0 would make the top level
  // look like the inside of a chunk, and an old sceneElements would count against the new scene's
  // limit.
  state.currentContainerId = 0;
  state.path = path;
  state.depth = 0;
  state.sceneElements = 0;
  state.framesRead = false;

  store.Reset();
  ChunkStream stream(std::move(bytes));
  ReaderContext reader{stream, store, state, console};
  // Meant for exceptions such as a failed allocation: the DepthGuards have unwound by the time the
  // store is released, and the caller still gets the exception.
  try {
    status = ChunkWalker(reader, stream.Size());
  } catch (...) {
    store.Release();
    throw;
  }
  if (!status.ok()) {
    // A refused file leaves no half-read scene behind.
    store.Release();
    return status;
  }
  // Has to wait for the whole walk, as a chunk late in the file can still give up a slot that
  // earlier nodes or morph keys name.
  DropDanglingReferences(store);
  return Status::Ok();
}

}  // namespace converter
