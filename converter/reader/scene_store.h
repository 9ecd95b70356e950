#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/engine_records.h"
#include "converter/math/key_track.h"
#include "converter/math/matrix.h"
#include "converter/reader/chunk_ids.h"

namespace converter {

// Capacities of the original data model. Real files exceed them, so the tables
// grow past them up to what the store's 16-bit indices can address.
constexpr int kSceneObjectCapacity = 300;
constexpr int kMaterialCapacity = 200;
constexpr int kTrackNodeCapacity = 300;
constexpr int kMaxSceneObjects = 32767;  // TrackNode::object and faceMaterials are int16
constexpr int kMaxMaterials = 32767;
constexpr int kMaxTrackNodes = 65535;  // parent 0xFFFF means none

constexpr int kObjectNameSize = 22;
constexpr int kMaterialNameSize = 100;
constexpr int kTextureFileSize = 22;

constexpr std::uint16_t kNoParent = 0xFFFF;
// TrackKey::morphObject of a morph key whose name matches no object.
constexpr std::uint16_t kNoObject = 0xFFFF;

enum : std::uint8_t { kMorphTarget = 0, kMorphBase = 1, kMorphOrdinary = 2 };

struct SceneVertex {
  double world[3];
  float u, v;
  double local[3];  // store axes: file (x, z, y)
  double morphed[3];
  // The vertex as the file stores it (store axes), before the local-axes and pivot
  // corrections: a static model is built from it.
  double stored[3];
};

// The model file's face record: the builder copies it whole.
using SceneFace = common::EngineFace;

struct SceneObject {
  std::uint32_t faceCount = 0;
  std::int32_t vertexCount = 0;
  std::vector<SceneVertex> vertices;        // vertexCount + 1 from a list, vertexCount in a copy
  std::vector<SceneFace> faces;             // faceCount + 1 from a list, faceCount in a copy
  std::vector<std::int16_t> faceMaterials;  // -1 = no material
  char name[kObjectNameSize] = {};
  std::uint8_t claimed = 0;
  std::uint8_t morphRole = kMorphOrdinary;
  std::uint8_t hidden = 0;
  Matrix3x4 transform = {};
};

struct SceneMaterial {
  char name[kMaterialNameSize] = {};
  std::int32_t diffuse[3] = {};
  std::uint16_t transparency = 0;
  char textureFile[kTextureFileSize] = {};
};

struct TrackNode {
  std::uint16_t kind = 0;  // one of the node kinds below
  std::uint16_t parent = kNoParent;
  std::int16_t object = -1;
  std::int32_t hidden = 0;
  // Nodes start every load at the identity: a parent that stands later in the table
  // hands its child the transform it holds before its first pose.
  Matrix3x4 transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
};

// Node kinds (the id of the node's chunk).
constexpr std::uint16_t kNodeAmbient = chunk_id::kAmbientKey;
constexpr std::uint16_t kNodeObject = chunk_id::kTrackInfo;
constexpr std::uint16_t kNodeCamera = chunk_id::kCameraTrack;
constexpr std::uint16_t kNodeCameraTarget = chunk_id::kCameraTargetTrack;
constexpr std::uint16_t kNodeOmniLight = chunk_id::kPointlightTrack;
constexpr std::uint16_t kNodeLightTarget = chunk_id::kPointlightTargetTrack;
constexpr std::uint16_t kNodeSpotLight = chunk_id::kSpotlightTrack;

// The in-memory scene of the converter, owned by the conversion that reads it.
// A store lives across the loads of one dialog: a read replaces what the earlier
// read left except the frame range (kept when the file has no Frames chunk) and
// the material slots' names and colours, which the next read overwrites as far as
// it reaches. The three counts are counts at all times: during a read the entry
// being filled is the last one counted (the reader's CurrentObject and its kin).
struct SceneStore {
  std::vector<std::unique_ptr<SceneObject>> objects;
  std::int32_t objectCount = 0;
  std::vector<SceneMaterial> materials;
  std::int32_t materialCount = 0;
  std::vector<TrackNode> trackNodes;
  std::int32_t trackNodeCount = 0;
  // One track of each kind per node, indexed like trackNodes; each owns its keys.
  std::vector<KeyTrack> positionTracks, targetTracks, rotationTracks, scaleTracks, fovTracks,
      rollTracks, morphTracks, hideTracks;
  std::vector<std::unique_ptr<TrackKey[]>> keyArrays;  // owner of every key array
  // The file's frame range.
  std::uint32_t firstFrame = 0;
  std::uint32_t lastFrame = 0;

  void Reset();    // before a read; drops whatever an earlier read left, counts 0
  void Release();  // frees every object and key array, counts 0: the one place a scene goes

  // Make room for the entry at index in objects, in materials, or in trackNodes
  // and the eight track tables; false when index is past the table's limit.
  bool ReserveObject(std::int32_t index);
  bool ReserveMaterial(std::int32_t index);
  bool ReserveTrackNode(std::int32_t index);
};

// The object at index, or null outside the store's count: the one lookup of an
// object by an index that a file or a node gave.
SceneObject* ObjectAt(const SceneStore& store, int index);

}  // namespace converter
