/*
 * Finds the scene entry being filled and enforces the read's limits, taking the store's counts as
 * indices of the current entries, so the lookups fit only between Reset and Finish.
 */
#include "converter/reader/reader_state.h"

#include <string>

#include "converter/reader/chunk_handlers.h"
#include "converter/reader/scene_store.h"

using common::Status;

namespace converter {

Status RefuseFile(const ReaderContext& reader, const std::string& problem) {
  return Status::Error(reader.state.path + ": " + problem);
}

SceneObject* CurrentObject(ReaderContext& reader) {
  SceneStore& store = reader.store;
  const std::int32_t index = store.objectCount;
  // Null before the first object (index -1), and also while the reserved slot holds no object yet.
  if (index < 0 || static_cast<std::size_t>(index) >= store.objects.size()) return nullptr;
  return store.objects[static_cast<std::size_t>(index)].get();
}

SceneMaterial* CurrentMaterial(ReaderContext& reader) {
  SceneStore& store = reader.store;
  const std::int32_t index = store.materialCount;
  if (index < 0 || static_cast<std::size_t>(index) >= store.materials.size()) return nullptr;
  // Points into the vector itself, so a ReserveMaterial that grows the table invalidates it.
  return &store.materials[static_cast<std::size_t>(index)];
}

TrackNode* CurrentNode(ReaderContext& reader) {
  SceneStore& store = reader.store;
  const std::int32_t index = store.trackNodeCount;
  if (index < 0 || static_cast<std::size_t>(index) >= store.trackNodes.size()) return nullptr;
  return &store.trackNodes[static_cast<std::size_t>(index)];
}

Status NextObjectIndex(ReaderContext& reader, std::int32_t& index) {
  // Leaves objectCount unchanged: until it is advanced, CurrentObject still gives the previous
  // object.
  index = reader.store.objectCount + 1;
  if (!reader.store.ReserveObject(index)) {
    return RefuseFile(reader, "more than " + std::to_string(kMaxSceneObjects) + " objects");
  }
  return Status::Ok();
}

void GiveUpCurrentObject(ReaderContext& reader) {
  // Only the index steps back, 0 to -1 for instance; the object stays in its slot.
  if (reader.store.objectCount >= 0) --reader.store.objectCount;
}

Status TakeSceneElements(ReaderContext& reader, std::uint64_t count) {
  reader.state.sceneElements += count;
  // Exactly 4194304 elements still pass.
  if (reader.state.sceneElements > kMaxSceneElements) {
    return RefuseFile(reader,
                      "more than " + std::to_string(kMaxSceneElements) + " vertices and faces");
  }
  return Status::Ok();
}

}  // namespace converter
