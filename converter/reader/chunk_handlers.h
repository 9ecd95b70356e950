#pragma once

// The chunk handlers of the ChunkTable and what they share. Each handler has the
// ChunkHandler contract of chunk_walker.h and fills the entry of sceneStore that
// is being read (the current object, material or node).

#include <cstdint>
#include <string>

#include "converter/reader/chunk_stream.h"
#include "converter/reader/scene_store.h"

// Mesh chunks.
void ReadObjectBlock(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadVertexList(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadFaceList(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadFaceMaterial(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadMappingList(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadLocalAxes(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadLight(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadCamera(ChunkStream& stream, std::uint64_t chunkEnd);

// Material chunks.
void ReadMaterialName(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadRgbByte(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadRgbFloat(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadWord(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadMapFilename(ChunkStream& stream, std::uint64_t chunkEnd);

// Keyframer chunks.
void ReadFrames(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadTrackObjectName(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadPivot(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadPositionKeys(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadRotationKeys(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadScaleKeys(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadFovTrack(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadRollTrack(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadMorphKeys(ChunkStream& stream, std::uint64_t chunkEnd);
void ReadHideKeys(ChunkStream& stream, std::uint64_t chunkEnd);

// Recognised chunks whose payload is not used.
void KeepNothing(ChunkStream& stream, std::uint64_t chunkEnd);

// Ends the read of a file the reader will not take: one line naming the file.
[[noreturn]] void RefuseFile(const std::string& problem);

// The entry being filled, or null before the first one (or after a camera
// released the current object).
SceneObject* CurrentObject();
SceneMaterial* CurrentMaterial();
TrackNode* CurrentNode();

// Index of a new object, one past objectCount, with room made for it; the file is
// refused past the store's limit. The caller increases objectCount.
std::int32_t NextObjectIndex();

// Gives up the current object: the next object takes its slot. Nothing before
// the first object.
void GiveUpCurrentObject();

// Counts vertex and face records as objects take them; refuses the file when the
// scene would hold more than kMaxSceneElements.
void TakeSceneElements(std::uint64_t count);

// Reads a key's spline flags and the values they announce (tension, continuity,
// bias, ease to, ease from for bits 0 to 4; the values of bits 5 to 15 are
// dropped). Values not announced stay 0.
void ReadKeyHeader(ChunkStream& stream, TrackKey& key);

// Appends key to the track's list with the given frame. Nothing when either is null.
void AppendKey(KeyTrack* track, TrackKey* key, std::int16_t frame);

// Object names are held cut to their field: a name read elsewhere (a node, a
// morph target) matches an object when its cut form equals the object's name.
bool MatchesObjectName(const SceneObject& object, const char* name);
