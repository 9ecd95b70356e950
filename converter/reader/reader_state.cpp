#include "converter/reader/reader_state.h"

#include <string>

#include "common/program_end.h"
#include "converter/reader/chunk_handlers.h"
#include "converter/reader/scene_store.h"

ReaderState readerState;

void RefuseFile(const std::string& problem) {
  EndProgram("", readerState.path + ": " + problem);
}

SceneObject* CurrentObject() {
  const std::int32_t index = sceneStore.objectCount;
  if (index < 0 || static_cast<std::size_t>(index) >= sceneStore.objects.size()) return nullptr;
  return sceneStore.objects[static_cast<std::size_t>(index)].get();
}

SceneMaterial* CurrentMaterial() {
  const std::int32_t index = sceneStore.materialCount;
  if (index < 0 || static_cast<std::size_t>(index) >= sceneStore.materials.size()) return nullptr;
  return &sceneStore.materials[static_cast<std::size_t>(index)];
}

TrackNode* CurrentNode() {
  const std::int32_t index = sceneStore.trackNodeCount;
  if (index < 0 || static_cast<std::size_t>(index) >= sceneStore.trackNodes.size()) return nullptr;
  return &sceneStore.trackNodes[static_cast<std::size_t>(index)];
}

std::int32_t NextObjectIndex() {
  const std::int32_t index = sceneStore.objectCount + 1;
  if (!sceneStore.ReserveObject(index)) {
    RefuseFile("more than " + std::to_string(kMaxSceneObjects) + " objects");
  }
  return index;
}

void GiveUpCurrentObject() {
  if (sceneStore.objectCount >= 0) --sceneStore.objectCount;
}

void TakeSceneElements(std::uint64_t count) {
  readerState.sceneElements += count;
  if (readerState.sceneElements > kMaxSceneElements) {
    RefuseFile("more than " + std::to_string(kMaxSceneElements) + " vertices and faces");
  }
}
