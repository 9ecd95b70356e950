// Handlers of the keyframer part of a .3ds file: the frame range, one node per
// node container, the node's pivot and its key tracks. Object nodes claim the
// meshes they name (a second node naming one gets a copy), and morph keys mark
// the objects they name.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "converter/math/key_interpolation.h"
#include "converter/math/quat.h"
#include "converter/math/rotation_track.h"
#include "converter/reader/chunk_handlers.h"
#include "converter/reader/chunk_walker.h"
#include "converter/reader/reader_state.h"

using common::Status;

namespace converter {

namespace {

// Only the first two bytes, the flags word, are used. The other eight are read so that the stream
// stands at the key count.
constexpr std::uint64_t kTrackHeaderBytes = 10;
// A key's frame and spline flags, before its data.
constexpr std::uint64_t kKeyHeaderBytes = 6;

enum class TrackData { Vector, Scalar };

// Room for count keys, as far as the chunk can hold keys of at least keyBytes.
TrackKey* NewKeyArray(ReaderContext& reader, std::uint64_t chunkEnd, std::uint16_t& count,
                      std::uint64_t keyBytes) {
  // The count is cut in place, so the caller's loop stops at the keys there is room for. With 180
  // bytes left and vector keys of at least 18 bytes, a count of 1000 becomes 10. Keys that carry
  // spline values are longer, so the loop may still read past the chunk; the walker moves to its
  // end afterwards.
  count = static_cast<std::uint16_t>(
      std::min<std::uint64_t>(count, reader.stream.BytesHeld(chunkEnd) / keyBytes));
  std::unique_ptr<TrackKey[]> keys = std::make_unique<TrackKey[]>(count);
  // Taken before the move, which leaves keys null. The store owns the array from then on; the keys
  // themselves stay where they are when keyArrays grows, so the links between them hold.
  TrackKey* first = keys.get();
  reader.store.keyArrays.push_back(std::move(keys));
  return first;
}

// The track header and the key count; false when the count cannot be read.
bool ReadTrackHeader(ChunkStream& stream, std::uint16_t& looping, std::uint16_t& count) {
  std::uint8_t header[kTrackHeaderBytes] = {};
  stream.Read(header, sizeof header);
  // The low byte comes first in the file, whatever the byte order of the machine. Bytes 03 00 give
  // 3 and a looping track; 04 00 sets neither low bit and gives 0.
  const std::uint16_t flags = static_cast<std::uint16_t>(header[0] | header[1] << 8);
  // The repeating and looping modes.
  looping = (flags & 0x3) != 0 ? 1 : 0;
  // Callers leave on false before StartTrack, so a track read earlier for the same node stays as
  // it was.
  if (!stream.ReadU16(count)) return false;
  stream.Skip(2);  // high half of the count
  return true;
}

// A second track chunk for the same node replaces the first: its keys leave the track, though
// their array stays in the store. The null first key is what AppendKey takes for an empty list.
void StartTrack(KeyTrack& track, std::uint16_t looping) {
  track = {0, looping, 0, nullptr, nullptr};
}

// The file gives four bytes and all are consumed, but only the low 16 bits are kept, as a signed
// number: 70000 becomes 4464 and 40000 becomes -25536.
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
Status ReadVectorTrack(ReaderContext& reader, std::uint64_t chunkEnd, std::vector<KeyTrack>& table,
                       TrackData data) {
  ChunkStream& stream = reader.stream;
  // Without a node there is no row to fill. Returning Ok skips the chunk, because the walker moves
  // to its end.
  if (CurrentNode(reader) == nullptr) return Status::Ok();
  std::uint16_t looping = 0, count = 0;
  if (!ReadTrackHeader(stream, looping, count)) return Status::Ok();
  // The track tables run parallel to trackNodes: one index serves the node and its row in each
  // table.
  KeyTrack& track = table[static_cast<std::size_t>(CurrentNodeIndex(reader))];
  StartTrack(track, looping);
  // Three floats or one, so the shortest key is 18 or 10 bytes long.
  const std::uint64_t dataBytes = data == TrackData::Vector ? 12 : 4;
  TrackKey* keys = NewKeyArray(reader, chunkEnd, count, kKeyHeaderBytes + dataBytes);
  for (std::uint16_t i = 0; i < count; ++i) {
    TrackKey& key = keys[i];
    const std::int16_t frame = ReadFrame(stream);
    // The spline values lie between the frame and the data and vary in number, so this must run
    // before the data is read.
    ReadKeyHeader(stream, key);
    if (data == TrackData::Vector) {
      float v[3] = {};
      for (float& value : v) stream.ReadFloat(value);
      // The second and third axes are exchanged as ReadVertexList does for vertices: (1, 2, 3) is
      // kept as (1, 3, 2). The same numbers go into value from slot 1 on; slot 0 is where rotation
      // keys hold their angle.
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
  // Setup waits until every key is linked and the count is final. It is also called for a track
  // without keys.
  SetupKeyTrack(track);
  return Status::Ok();
}

// The running angle is a whole number: the fraction is dropped after every key.
std::int32_t AddWholeAngle(std::int32_t total, float angle) {
  // Added as double, then cut toward zero: 45 plus 45.5 gives 90, and two turns of 0.6 leave the
  // total at 0. A NaN angle keeps the old total, and the clamp comes before the cast because
  // converting an out-of-range double to an integer is undefined.
  const double sum = static_cast<double>(total) + angle;
  if (std::isnan(sum)) return total;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(sum, kLow, kHigh));
}

// A second node naming a claimed mesh moves a copy of it, as the mesh is now; copy
// gets its index.
Status CopyObject(ReaderContext& reader, const SceneObject& source, const char* nodeName,
                  std::int16_t& copyIndex) {
  std::int32_t index = 0;
  // Making room may move the list's pointers but not the objects they own, so source stays valid.
  if (Status next = NextObjectIndex(reader, index); !next.ok()) return next;
  // The lists are allocated with one spare element, so the counts decide what is copied: a mesh of
  // 8 vertices in an array of 9 yields 8.
  const std::size_t vertexCount = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(source.vertexCount, 0)), source.vertices.size());
  const std::size_t faceCount =
      std::min<std::size_t>({source.faceCount, source.faces.size(), source.faceMaterials.size()});
  // Copies count toward the same limit as the file's own lists, and are counted before their
  // memory is taken.
  if (Status taken = TakeSceneElements(reader, vertexCount + faceCount); !taken.ok()) return taken;
  auto copy = std::make_unique<SceneObject>();
  // The node name is already cut to what an object name holds.
  std::memcpy(copy->name, nodeName, strnlen(nodeName, kObjectNameSize - 1));
  // Marked as claimed because the node that asked for the copy already moves it. The morph role is
  // not inherited from the source.
  copy->claimed = 1;
  copy->morphRole = kMorphOrdinary;
  copy->vertexCount = static_cast<std::int32_t>(vertexCount);
  copy->faceCount = static_cast<std::uint32_t>(faceCount);
  copy->vertices.resize(vertexCount);
  copy->faces.resize(faceCount);
  copy->faceMaterials.resize(faceCount);
  std::copy_n(source.vertices.begin(), vertexCount, copy->vertices.begin());
  std::copy_n(source.faces.begin(), faceCount, copy->faces.begin());
  std::copy_n(source.faceMaterials.begin(), faceCount, copy->faceMaterials.begin());
  AddObject(reader, index, std::move(copy));
  copyIndex = static_cast<std::int16_t>(index);
  return Status::Ok();
}

}  // namespace

// Case counts. A name longer than an object can hold matches on its leading kObjectNameSize - 1
// characters.
bool MatchesObjectName(const SceneObject& object, const char* name) {
  // The object's name is at most kObjectNameSize - 1 characters long.
  return std::strncmp(object.name, name, kObjectNameSize - 1) == 0;
}

// Each set bit announces one float, lowest bit first: flags 0x0009 are followed by the tension and
// then easeTo. Fields that are not announced keep their values.
void ReadKeyHeader(ChunkStream& stream, TrackKey& key) {
  std::uint16_t flags = 0;
  stream.ReadU16(flags);
  float* const announced[] = {&key.tension, &key.continuity, &key.bias, &key.easeTo, &key.easeFrom};
  for (int bit = 0; bit < 16; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    float value = 0.0f;
    stream.ReadFloat(value);
    // Bits 5 to 15 have no field, but their floats must still be read or the key's data would
    // start at the wrong place.
    if (bit < 5) *announced[bit] = value;
  }
}

// Links a key at the end of the track without copying it, so the key must outlive the track. Keys
// keep file order, not frame order: lastFrame is the frame of the key added last, not the highest
// one.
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

Status ReadFrames(ReaderContext& reader, std::uint64_t) {
  reader.state.framesRead = true;
  reader.stream.ReadU32(reader.store.firstFrame);
  reader.stream.ReadU32(reader.store.lastFrame);
  return Status::Ok();
}

Status ReadTrackObjectName(ReaderContext& reader, std::uint64_t) {
  ChunkStream& stream = reader.stream;
  SceneStore& store = reader.store;
  const char* name = reader.state.nameBuffer;
  ReadName(stream, reader.state.nameBuffer, kNameBufferSize);
  std::uint16_t flags[2];
  std::uint16_t parent = 0;
  // The two flag words are read only to reach the parent. A record cut short adds no node.
  if (stream.Read(flags, sizeof flags) != sizeof flags || !stream.ReadU16(parent)) {
    return Status::Ok();
  }

  const std::int32_t index = store.trackNodeCount;
  if (!store.ReserveTrackNode(index)) {
    return RefuseFile(reader, "more than " + std::to_string(kMaxTrackNodes) + " keyframer nodes");
  }
  // From here on this is the current node, the one that the pivot and track chunks after it apply
  // to.
  store.trackNodeCount = index + 1;
  const std::uint16_t kind = reader.state.currentContainerId;
  std::int16_t object = -1;
  if (kind == kNodeObject) {
    // Claims every unclaimed mesh of that name up to the first claimed one, which
    // is copied instead.
    for (std::int32_t i = 0; i < store.objectCount; ++i) {
      SceneObject* candidate = ObjectAt(store, i);
      if (candidate == nullptr || !MatchesObjectName(*candidate, name)) continue;
      // If meshes 2 and 5 share the name and are both unclaimed, both become claimed and the node
      // gets 5. If 2 is claimed already, the node gets a copy of 2 and mesh 5 is not reached.
      if (candidate->claimed == 0) {
        candidate->claimed = 1;
        object = static_cast<std::int16_t>(i);
      } else {
        if (Status copied = CopyObject(reader, *candidate, name, object); !copied.ok()) {
          return copied;
        }
        // The copy now stands at the end of the list, claimed and with a matching name; going on
        // would reach it and copy it again.
        break;
      }
    }
  }
  TrackNode& node = store.trackNodes[static_cast<std::size_t>(index)];
  node.kind = kind;
  node.parent = parent;
  node.object = object;
  return Status::Ok();
}

Status ReadPivot(ReaderContext& reader, std::uint64_t) {
  float pivot[3];
  if (reader.stream.Read(pivot, sizeof pivot) != sizeof pivot) return Status::Ok();
  const TrackNode* node = CurrentNode(reader);
  // Only object nodes have a mesh to shift; for other kinds the pivot is read and dropped.
  if (node == nullptr || node->kind != kNodeObject) return Status::Ok();
  SceneObject* object = ObjectAt(reader.store, node->object);
  if (object == nullptr) return Status::Ok();
  const std::size_t count = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(object->vertexCount, 0)), object->vertices.size());
  for (std::size_t i = 0; i < count; ++i) {
    // The pivot is in the file's axes and local in the store's, so a pivot of (1, 2, 3) takes away
    // 1, 3 and 2. The stored coordinates are left alone.
    double* local = object->vertices[i].local;
    local[0] -= pivot[0];
    local[1] -= pivot[2];
    local[2] -= pivot[1];
  }
  return Status::Ok();
}

Status ReadPositionKeys(ReaderContext& reader, std::uint64_t chunkEnd) {
  // Target nodes keep their positions apart from the node that looks at them.
  std::vector<KeyTrack>& table = IsPositionNode(reader.state.currentContainerId)
                                     ? reader.store.positionTracks
                                     : reader.store.targetTracks;
  return ReadVectorTrack(reader, chunkEnd, table, TrackData::Vector);
}

Status ReadScaleKeys(ReaderContext& reader, std::uint64_t chunkEnd) {
  // Scale factors go through the same axis exchange as positions, which keeps each factor with its
  // axis.
  return ReadVectorTrack(reader, chunkEnd, reader.store.scaleTracks, TrackData::Vector);
}

Status ReadFovTrack(ReaderContext& reader, std::uint64_t chunkEnd) {
  return ReadVectorTrack(reader, chunkEnd, reader.store.fovTracks, TrackData::Scalar);
}

Status ReadRollTrack(ReaderContext& reader, std::uint64_t chunkEnd) {
  return ReadVectorTrack(reader, chunkEnd, reader.store.rollTracks, TrackData::Scalar);
}

Status ReadRotationKeys(ReaderContext& reader, std::uint64_t chunkEnd) {
  ChunkStream& stream = reader.stream;
  Quat& accumulator = reader.state.rotationAccumulator;
  if (CurrentNode(reader) == nullptr) return Status::Ok();
  std::uint16_t looping = 0, count = 0;
  if (!ReadTrackHeader(stream, looping, count)) return Status::Ok();
  KeyTrack& track = reader.store.rotationTracks[static_cast<std::size_t>(CurrentNodeIndex(reader))];
  StartTrack(track, looping);
  // Angle and axis take 16 bytes, so a key has at least 22.
  TrackKey* keys = NewKeyArray(reader, chunkEnd, count, kKeyHeaderBytes + 16);
  // The accumulator lives in the reader's state, so without this reset a track would start from
  // the last rotation of the one before.
  QuatIdentity(accumulator);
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
    // Each key gets two forms: value holds the whole-number sum of the angles so far with this
    // key's own axis, and rotation holds the product of all turns up to this key, fractions
    // included.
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
    // The accumulator is both operand and result, so QuatMultiply must allow the two to be the
    // same object.
    QuatMultiply(q, accumulator, accumulator);
    QuatCopy(accumulator, key.rotation);
    AppendKey(&track, &key, frame);
  }
  SetupRotationTrack(track);
  return Status::Ok();
}

Status ReadMorphKeys(ReaderContext& reader, std::uint64_t chunkEnd) {
  ChunkStream& stream = reader.stream;
  SceneStore& store = reader.store;
  // Points at the shared buffer, so it shows the name that each ReadName below puts there.
  const char* name = reader.state.nameBuffer;
  const TrackNode* node = CurrentNode(reader);
  if (node == nullptr) return Status::Ok();
  std::uint16_t looping = 0, count = 0;
  if (!ReadTrackHeader(stream, looping, count)) return Status::Ok();
  KeyTrack& track = store.morphTracks[static_cast<std::size_t>(CurrentNodeIndex(reader))];
  StartTrack(track, looping);
  // The shortest target name is its terminating 0 byte.
  TrackKey* keys = NewKeyArray(reader, chunkEnd, count, kKeyHeaderBytes + 1);
  for (std::uint16_t i = 0; i < count; ++i) {
    TrackKey& key = keys[i];
    const std::int16_t frame = ReadFrame(stream);
    ReadKeyHeader(stream, key);
    ReadName(stream, reader.state.nameBuffer, kNameBufferSize);
    // A name that matches no object leaves the key pointing at none.
    key.morphObject = kNoObject;
    // There is no early exit: every object of that name gets a role, and the key keeps the last
    // index.
    for (std::int32_t j = 0; j < store.objectCount; ++j) {
      SceneObject* object = ObjectAt(store, j);
      if (object == nullptr || !MatchesObjectName(*object, name)) continue;
      key.morphObject = static_cast<std::uint16_t>(j);
      // For a node that moves object 2, a key naming object 2 marks it as the base, while a key
      // naming object 4 marks that one as a target.
      object->morphRole = j == node->object ? kMorphBase : kMorphTarget;
    }
    AppendKey(&track, &key, frame);
  }
  SetupKeyTrack(track);
  return Status::Ok();
}

Status ReadHideKeys(ReaderContext& reader, std::uint64_t chunkEnd) {
  ChunkStream& stream = reader.stream;
  if (CurrentNode(reader) == nullptr) return Status::Ok();
  std::uint16_t word = 0, count = 0;
  // These five words are the ten-byte track header. It is stepped over, so the track starts as not
  // looping.
  for (int i = 0; i < 5; ++i) {
    if (!stream.ReadU16(word)) return Status::Ok();
  }
  if (!stream.ReadU16(count) || !stream.ReadU16(word)) return Status::Ok();
  KeyTrack& track = reader.store.hideTracks[static_cast<std::size_t>(CurrentNodeIndex(reader))];
  StartTrack(track, 0);
  // Frame and spline flags; values the flags announce are not read.
  TrackKey* keys = NewKeyArray(reader, chunkEnd, count, kKeyHeaderBytes);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t frame = 0, high = 0, flags = 0;
    // A key cut short ends the list; keyCount covers only the keys appended before it.
    if (!stream.ReadU16(frame) || !stream.ReadU16(high) || !stream.ReadU16(flags)) break;
    AppendKey(&track, &keys[i], static_cast<std::int16_t>(frame));
  }
  return Status::Ok();
}

}  // namespace converter
