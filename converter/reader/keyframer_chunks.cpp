// Handlers of the keyframer part of a .3ds file: the frame range, one node per
// node container, the node's pivot and its key tracks. Object nodes claim the
// meshes they name (a second node naming one gets a copy), and morph keys mark
// the objects they name.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "converter/math/key_interpolation.h"
#include "converter/math/quat.h"
#include "converter/math/rotation_track.h"
#include "converter/reader/chunk_handlers.h"
#include "converter/reader/chunk_walker.h"
#include "converter/reader/reader_state.h"

namespace {

constexpr std::uint64_t kTrackHeaderBytes = 10;
// A key's frame and spline flags, before its data.
constexpr std::uint64_t kKeyHeaderBytes = 6;

enum class TrackData { Vector, Scalar };

// Room for count keys, as far as the chunk can hold keys of at least keyBytes.
TrackKey* NewKeyArray(const ChunkStream& stream, std::uint64_t chunkEnd, std::uint16_t& count,
                      std::uint64_t keyBytes) {
  count = static_cast<std::uint16_t>(
      std::min<std::uint64_t>(count, stream.BytesHeld(chunkEnd) / keyBytes));
  std::unique_ptr<TrackKey[]> keys = MakeArrayOrDie<TrackKey>(count);
  TrackKey* first = keys.get();
  try {
    sceneStore.keyArrays.push_back(std::move(keys));
  } catch (const std::bad_alloc&) {
    EndOutOfMemory();
  }
  return first;
}

// The track header and the key count; false when the count cannot be read.
bool ReadTrackHeader(ChunkStream& stream, std::uint16_t& looping, std::uint16_t& count) {
  std::uint8_t header[kTrackHeaderBytes] = {};
  stream.Read(header, sizeof header);
  const std::uint16_t flags = static_cast<std::uint16_t>(header[0] | header[1] << 8);
  // The repeating and looping modes.
  looping = (flags & 0x3) != 0 ? 1 : 0;
  if (!stream.ReadU16(count)) return false;
  stream.Skip(2);  // high half of the count
  return true;
}

void StartTrack(KeyTrack& track, std::uint16_t looping) {
  track = {0, looping, 0, nullptr, nullptr};
}

std::int16_t ReadFrame(ChunkStream& stream) {
  std::uint32_t frame = 0;
  stream.ReadU32(frame);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(frame));
}

bool IsPositionNode(std::uint16_t kind) {
  return kind == kNodeAmbient || kind == kNodeObject || kind == kNodeCamera ||
         kind == kNodeOmniLight || kind == kNodeSpotLight;
}

// Position, scale, FOV and roll tracks.
void ReadVectorTrack(ChunkStream& stream, std::uint64_t chunkEnd, std::vector<KeyTrack>& table,
                     TrackData data) {
  if (CurrentNode() == nullptr) return;
  std::uint16_t looping = 0, count = 0;
  if (!ReadTrackHeader(stream, looping, count)) return;
  KeyTrack& track = table[static_cast<std::size_t>(sceneStore.trackNodeCount)];
  StartTrack(track, looping);
  const std::uint64_t dataBytes = data == TrackData::Vector ? 12 : 4;
  TrackKey* keys = NewKeyArray(stream, chunkEnd, count, kKeyHeaderBytes + dataBytes);
  for (std::uint16_t i = 0; i < count; ++i) {
    TrackKey& key = keys[i];
    const std::int16_t frame = ReadFrame(stream);
    ReadKeyHeader(stream, key);
    if (data == TrackData::Vector) {
      float v[3] = {};
      for (float& value : v) stream.ReadFloat(value);
      key.position[0] = v[0];
      key.position[1] = v[2];
      key.position[2] = v[1];
      key.value[0] = 0.0f;
      key.value[1] = v[0];
      key.value[2] = v[2];
      key.value[3] = v[1];
    } else {
      float v = 0.0f;
      stream.ReadFloat(v);
      key.scalar = v;
      key.value[0] = 0.0f;
      key.value[1] = v;
      key.value[2] = 0.0f;
      key.value[3] = 0.0f;
    }
    AppendKey(&track, &key, frame);
  }
  SetupKeyTrack(track);
}

// The running angle is a whole number: the fraction is dropped after every key.
std::int32_t AddWholeAngle(std::int32_t total, float angle) {
  const double sum = static_cast<double>(total) + angle;
  if (std::isnan(sum)) return total;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(sum, kLow, kHigh));
}

SceneObject* ObjectAt(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= sceneStore.objects.size()) return nullptr;
  return sceneStore.objects[static_cast<std::size_t>(index)].get();
}

// A second node naming a claimed mesh moves a copy of it, as the mesh is now.
std::int16_t CopyObject(const SceneObject& source, const char* nodeName) {
  const std::int32_t index = NextObjectIndex();
  const std::size_t vertexCount = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(source.vertexCount, 0)), source.vertices.size());
  const std::size_t faceCount =
      std::min<std::size_t>({source.faceCount, source.faces.size(), source.faceMaterials.size()});
  TakeSceneElements(vertexCount + faceCount);
  std::unique_ptr<SceneObject> copy = MakeOrDie<SceneObject>();
  // The node name is already cut to what an object name holds.
  std::memcpy(copy->name, nodeName, strnlen(nodeName, kObjectNameSize - 1));
  copy->claimed = 1;
  copy->morphRole = kMorphOrdinary;
  copy->vertexCount = static_cast<std::int32_t>(vertexCount);
  copy->faceCount = static_cast<std::uint32_t>(faceCount);
  ResizeOrDie(copy->vertices, vertexCount);
  ResizeOrDie(copy->faces, faceCount);
  ResizeOrDie(copy->faceMaterials, faceCount);
  std::copy_n(source.vertices.begin(), vertexCount, copy->vertices.begin());
  std::copy_n(source.faces.begin(), faceCount, copy->faces.begin());
  std::copy_n(source.faceMaterials.begin(), faceCount, copy->faceMaterials.begin());
  sceneStore.objects[static_cast<std::size_t>(index)] = std::move(copy);
  sceneStore.objectCount = index;
  return static_cast<std::int16_t>(index);
}

}  // namespace

bool MatchesObjectName(const SceneObject& object, const char* name) {
  // The object's name is at most kObjectNameSize - 1 characters long.
  return std::strncmp(object.name, name, kObjectNameSize - 1) == 0;
}

void ReadKeyHeader(ChunkStream& stream, TrackKey& key) {
  std::uint16_t flags = 0;
  stream.ReadU16(flags);
  float* const announced[] = {&key.tension, &key.continuity, &key.bias, &key.easeTo, &key.easeFrom};
  for (int bit = 0; bit < 16; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    float value = 0.0f;
    stream.ReadFloat(value);
    if (bit < 5) *announced[bit] = value;
  }
}

void AppendKey(KeyTrack* track, TrackKey* key, std::int16_t frame) {
  if (track == nullptr || key == nullptr) return;
  key->frame = frame;
  key->next = nullptr;
  if (track->firstKey == nullptr) {
    key->previous = nullptr;
    track->firstKey = key;
  } else {
    key->previous = track->lastKey;
    track->lastKey->next = key;
  }
  ++track->keyCount;
  track->lastFrame = key->frame;
  track->lastKey = key;
}

void ReadFrames(ChunkStream& stream, std::uint64_t) {
  readerState.framesRead = true;
  stream.ReadU32(sceneStore.firstFrame);
  stream.ReadU32(sceneStore.lastFrame);
}

void ReadTrackObjectName(ChunkStream& stream, std::uint64_t) {
  ReadName(stream, readerState.nameBuffer, kNameBufferSize);
  std::uint16_t flags[2];
  std::uint16_t parent = 0;
  if (stream.Read(flags, sizeof flags) != sizeof flags || !stream.ReadU16(parent)) return;

  const std::int32_t index = sceneStore.trackNodeCount + 1;
  if (!sceneStore.ReserveTrackNode(index)) {
    RefuseFile("more than " + std::to_string(kMaxTrackNodes) + " keyframer nodes");
  }
  sceneStore.trackNodeCount = index;
  const std::uint16_t kind = readerState.currentContainerId;
  std::int16_t object = -1;
  if (kind == kNodeObject) {
    // Claims every unclaimed mesh of that name up to the first claimed one, which
    // is copied instead.
    for (std::int32_t i = 0; i <= sceneStore.objectCount; ++i) {
      SceneObject* candidate = ObjectAt(i);
      if (candidate == nullptr || !MatchesObjectName(*candidate, readerState.nameBuffer)) continue;
      if (candidate->claimed == 0) {
        candidate->claimed = 1;
        object = static_cast<std::int16_t>(i);
      } else {
        object = CopyObject(*candidate, readerState.nameBuffer);
        break;
      }
    }
  }
  TrackNode& node = sceneStore.trackNodes[static_cast<std::size_t>(index)];
  node.kind = kind;
  node.parent = parent;
  node.object = object;
}

void ReadPivot(ChunkStream& stream, std::uint64_t) {
  float pivot[3];
  if (stream.Read(pivot, sizeof pivot) != sizeof pivot) return;
  const TrackNode* node = CurrentNode();
  if (node == nullptr || node->kind != kNodeObject) return;
  SceneObject* object = ObjectAt(node->object);
  if (object == nullptr) return;
  const std::size_t count = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(object->vertexCount, 0)), object->vertices.size());
  for (std::size_t i = 0; i < count; ++i) {
    double* local = object->vertices[i].local;
    local[0] -= pivot[0];
    local[1] -= pivot[2];
    local[2] -= pivot[1];
  }
}

void ReadPositionKeys(ChunkStream& stream, std::uint64_t chunkEnd) {
  // Target nodes keep their positions apart from the node that looks at them.
  std::vector<KeyTrack>& table = IsPositionNode(readerState.currentContainerId)
                                     ? sceneStore.positionTracks
                                     : sceneStore.targetTracks;
  ReadVectorTrack(stream, chunkEnd, table, TrackData::Vector);
}

void ReadScaleKeys(ChunkStream& stream, std::uint64_t chunkEnd) {
  ReadVectorTrack(stream, chunkEnd, sceneStore.scaleTracks, TrackData::Vector);
}

void ReadFovTrack(ChunkStream& stream, std::uint64_t chunkEnd) {
  ReadVectorTrack(stream, chunkEnd, sceneStore.fovTracks, TrackData::Scalar);
}

void ReadRollTrack(ChunkStream& stream, std::uint64_t chunkEnd) {
  ReadVectorTrack(stream, chunkEnd, sceneStore.rollTracks, TrackData::Scalar);
}

void ReadRotationKeys(ChunkStream& stream, std::uint64_t chunkEnd) {
  if (CurrentNode() == nullptr) return;
  std::uint16_t looping = 0, count = 0;
  if (!ReadTrackHeader(stream, looping, count)) return;
  KeyTrack& track = sceneStore.rotationTracks[static_cast<std::size_t>(sceneStore.trackNodeCount)];
  StartTrack(track, looping);
  TrackKey* keys = NewKeyArray(stream, chunkEnd, count, kKeyHeaderBytes + 16);
  QuatIdentity(readerState.rotationAccumulator);
  std::int32_t total = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    TrackKey& key = keys[i];
    const std::int16_t frame = ReadFrame(stream);
    ReadKeyHeader(stream, key);
    float angle = 0.0f, ax = 0.0f, ay = 0.0f, az = 0.0f;
    stream.ReadFloat(angle);
    stream.ReadFloat(ax);
    stream.ReadFloat(ay);
    stream.ReadFloat(az);
    Quat q;
    QuatFromAngleAxis(angle, ax, ay, az, q);
    total = AddWholeAngle(total, angle);
    AngleAxis running;
    SetAngleAxis(static_cast<float>(total), ax, ay, az, running);
    QuatSwapYZ(running);
    key.value[0] = running.angle;
    key.value[1] = running.x;
    key.value[2] = running.y;
    key.value[3] = running.z;
    // Each key turns on from the previous one: its rotation goes on the left.
    QuatSwapYZ(q);
    QuatMultiply(q, readerState.rotationAccumulator, readerState.rotationAccumulator);
    QuatCopy(readerState.rotationAccumulator, key.rotation);
    AppendKey(&track, &key, frame);
  }
  SetupRotationTrack(track);
}

void ReadMorphKeys(ChunkStream& stream, std::uint64_t chunkEnd) {
  const TrackNode* node = CurrentNode();
  if (node == nullptr) return;
  std::uint16_t looping = 0, count = 0;
  if (!ReadTrackHeader(stream, looping, count)) return;
  KeyTrack& track = sceneStore.morphTracks[static_cast<std::size_t>(sceneStore.trackNodeCount)];
  StartTrack(track, looping);
  // The shortest target name is its terminating 0 byte.
  TrackKey* keys = NewKeyArray(stream, chunkEnd, count, kKeyHeaderBytes + 1);
  for (std::uint16_t i = 0; i < count; ++i) {
    TrackKey& key = keys[i];
    const std::int16_t frame = ReadFrame(stream);
    ReadKeyHeader(stream, key);
    ReadName(stream, readerState.nameBuffer, kNameBufferSize);
    // A name that matches no object leaves the key pointing at none.
    key.morphObject = kNoObject;
    for (std::int32_t j = 0; j <= sceneStore.objectCount; ++j) {
      SceneObject* object = ObjectAt(j);
      if (object == nullptr || !MatchesObjectName(*object, readerState.nameBuffer)) continue;
      key.morphObject = static_cast<std::uint16_t>(j);
      object->morphRole = j == node->object ? kMorphBase : kMorphTarget;
    }
    AppendKey(&track, &key, frame);
  }
  SetupKeyTrack(track);
}

void ReadHideKeys(ChunkStream& stream, std::uint64_t chunkEnd) {
  if (CurrentNode() == nullptr) return;
  std::uint16_t word = 0, count = 0;
  for (int i = 0; i < 5; ++i) {
    if (!stream.ReadU16(word)) return;
  }
  if (!stream.ReadU16(count) || !stream.ReadU16(word)) return;
  KeyTrack& track = sceneStore.hideTracks[static_cast<std::size_t>(sceneStore.trackNodeCount)];
  StartTrack(track, 0);
  // Frame and spline flags; values the flags announce are not read.
  TrackKey* keys = NewKeyArray(stream, chunkEnd, count, kKeyHeaderBytes);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t frame = 0, high = 0, flags = 0;
    if (!stream.ReadU16(frame) || !stream.ReadU16(high) || !stream.ReadU16(flags)) break;
    AppendKey(&track, &keys[i], static_cast<std::int16_t>(frame));
  }
}
