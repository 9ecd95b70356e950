/*
 * Finds the object, material or node that a handler works on, and guards the growth of the scene.
 * The last counted entry of a list is the current one, so changing a count changes what later
 * chunks apply to. A new object takes two steps: NextObjectIndex makes room or refuses the file,
 * then AddObject fills the slot and raises the count.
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

std::int32_t CurrentObjectIndex(const ReaderContext& reader) {
  const SceneStore& store = reader.store;
  const std::int32_t index = store.objectCount - 1;
  if (index < 0 || static_cast<std::size_t>(index) >= store.objects.size()) return -1;
  return index;
}

SceneObject* CurrentObject(ReaderContext& reader) {
  // With no current object the index is -1, which ObjectAt has to answer with null.
  return ObjectAt(reader.store, CurrentObjectIndex(reader));
}

SceneMaterial* CurrentMaterial(ReaderContext& reader) {
  SceneStore& store = reader.store;
  const std::int32_t index = store.materialCount - 1;
  if (index < 0 || static_cast<std::size_t>(index) >= store.materials.size()) return nullptr;
  return &store.materials[static_cast<std::size_t>(index)];
}

std::int32_t CurrentNodeIndex(const ReaderContext& reader) {
  const SceneStore& store = reader.store;
  const std::int32_t index = store.trackNodeCount - 1;
  if (index < 0 || static_cast<std::size_t>(index) >= store.trackNodes.size()) return -1;
  return index;
}

TrackNode* CurrentNode(ReaderContext& reader) {
  const std::int32_t index = CurrentNodeIndex(reader);
  return index < 0 ? nullptr : &reader.store.trackNodes[static_cast<std::size_t>(index)];
}

Status NextObjectIndex(ReaderContext& reader, std::int32_t& index) {
  index = reader.store.objectCount;
  // The count is not raised here, so a caller that fails before AddObject leaves the list as it
  // was.
  if (!reader.store.ReserveObject(index)) {
    return RefuseFile(reader, "more than " + std::to_string(kMaxSceneObjects) + " objects");
  }
  return Status::Ok();
}

void AddObject(ReaderContext& reader, std::int32_t index, std::unique_ptr<SceneObject> object) {
  SceneStore& store = reader.store;
  // The slot may still hold an object that a light, a camera or a hierarchy gave back.
  store.objects[static_cast<std::size_t>(index)] = std::move(object);
  store.objectCount = index + 1;
}

void GiveUpCurrentObject(ReaderContext& reader) {
  // Only the count drops: the object stays in its slot until replaced, and the one before it
  // becomes current.
  if (reader.store.objectCount > 0) --reader.store.objectCount;
}

Status TakeSceneElements(ReaderContext& reader, std::uint64_t count) {
  // A running total over the whole read; exactly kMaxSceneElements still passes.
  reader.state.sceneElements += count;
  if (reader.state.sceneElements > kMaxSceneElements) {
    return RefuseFile(reader,
                      "more than " + std::to_string(kMaxSceneElements) + " vertices and faces");
  }
  return Status::Ok();
}

}  // namespace converter
