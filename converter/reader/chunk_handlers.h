#pragma once

// The chunk handlers of the ChunkTable and what they share. Each handler has the
// ChunkHandler contract of chunk_walker.h and fills the entry of the reader's store
// that is being read (the current object, material or node).

#include <cstdint>
#include <string>

#include "common/status.h"
#include "converter/reader/chunk_walker.h"
#include "converter/reader/scene_store.h"

namespace converter {

// Mesh chunks.
common::Status ReadObjectBlock(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadVertexList(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadFaceList(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadFaceMaterial(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadMappingList(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadLocalAxes(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadLight(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadCamera(ReaderContext& reader, std::uint64_t chunkEnd);

// Material chunks.
common::Status ReadMaterialName(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadRgbByte(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadRgbFloat(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadWord(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadMapFilename(ReaderContext& reader, std::uint64_t chunkEnd);

// Keyframer chunks.
common::Status ReadFrames(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadTrackObjectName(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadPivot(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadPositionKeys(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadRotationKeys(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadScaleKeys(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadFovTrack(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadRollTrack(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadMorphKeys(ReaderContext& reader, std::uint64_t chunkEnd);
common::Status ReadHideKeys(ReaderContext& reader, std::uint64_t chunkEnd);

// Recognised chunks whose payload is not used.
common::Status KeepNothing(ReaderContext& reader, std::uint64_t chunkEnd);

// The failure of a read the reader will not take: one line naming the file.
common::Status RefuseFile(const ReaderContext& reader, const std::string& problem);

// The entry being filled, the last one counted; null before the first one (or
// after a camera released the current object).
SceneObject* CurrentObject(ReaderContext& reader);
SceneMaterial* CurrentMaterial(ReaderContext& reader);
TrackNode* CurrentNode(ReaderContext& reader);
// The index of the object being filled, and of the keyframer node being filled
// (its entry in every track table); -1 before the first.
std::int32_t CurrentObjectIndex(const ReaderContext& reader);
std::int32_t CurrentNodeIndex(const ReaderContext& reader);

// Index of a new object, objectCount, with room made for it; the file is refused
// past the store's limit. AddObject then puts the object there and counts it.
common::Status NextObjectIndex(ReaderContext& reader, std::int32_t& index);
void AddObject(ReaderContext& reader, std::int32_t index, std::unique_ptr<SceneObject> object);

// Gives up the current object: the next object takes its slot. Nothing before
// the first object.
void GiveUpCurrentObject(ReaderContext& reader);

// Counts vertex and face records as objects take them; refuses the file when the
// scene would hold more than kMaxSceneElements.
common::Status TakeSceneElements(ReaderContext& reader, std::uint64_t count);

// Reads a key's spline flags and the values they announce (tension, continuity,
// bias, ease to, ease from for bits 0 to 4; the values of bits 5 to 15 are
// dropped). Values not announced stay 0.
void ReadKeyHeader(ChunkStream& stream, TrackKey& key);

// Appends key to the track's list with the given frame. Nothing when either is null.
void AppendKey(KeyTrack* track, TrackKey* key, std::int16_t frame);

// Object names are held cut to their field: a name read elsewhere (a node, a
// morph target) matches an object when its cut form equals the object's name.
bool MatchesObjectName(const SceneObject& object, const char* name);

}  // namespace converter
