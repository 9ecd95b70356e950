#include "converter/reader/scene_store.h"

#include <algorithm>
#include <array>

namespace converter {

namespace {

constexpr KeyTrack kEmptyTrack = {0, 0, 0, nullptr, nullptr};

// Grows a table to hold index, doubling up to limit entries.
template <class T>
bool Reserve(std::vector<T>& table, std::int32_t index, int limit) {
  if (index < 0 || index >= limit) return false;
  const std::size_t needed = static_cast<std::size_t>(index) + 1;
  if (table.size() < needed) {
    table.resize(
        std::min<std::size_t>(std::max(needed, table.size() * 2), static_cast<std::size_t>(limit)));
  }
  return true;
}

std::array<std::vector<KeyTrack>*, 8> TrackTables(SceneStore& store) {
  return {&store.positionTracks, &store.targetTracks, &store.rotationTracks, &store.scaleTracks,
          &store.fovTracks,      &store.rollTracks,   &store.morphTracks,    &store.hideTracks};
}

void EmptyTracks(SceneStore& store) {
  for (std::vector<KeyTrack>* tracks : TrackTables(store)) {
    std::fill(tracks->begin(), tracks->end(), kEmptyTrack);
  }
}

// New tracks start empty.
void SizeTracks(SceneStore& store, std::size_t size) {
  for (std::vector<KeyTrack>* tracks : TrackTables(store)) {
    if (tracks->size() < size) tracks->resize(size);
  }
}

}  // namespace

void SceneStore::Reset() {
  // Whatever an earlier read left is dropped here, so that a read never keeps
  // records that its own counts no longer reach.
  for (std::unique_ptr<SceneObject>& object : objects) object.reset();
  keyArrays.clear();
  if (objects.size() < kSceneObjectCapacity) objects.resize(kSceneObjectCapacity);
  if (materials.size() < kMaterialCapacity) materials.resize(kMaterialCapacity);
  if (trackNodes.size() < kTrackNodeCapacity) trackNodes.resize(kTrackNodeCapacity);
  SizeTracks(*this, trackNodes.size());
  EmptyTracks(*this);
  for (SceneMaterial& material : materials) material.transparency = 0;
  // Poses of the previous file must not reach the first build of this one.
  for (TrackNode& node : trackNodes) node = TrackNode{};
  objectCount = 0;
  materialCount = 0;
  trackNodeCount = 0;
}

void SceneStore::Release() {
  objects.clear();
  keyArrays.clear();
  EmptyTracks(*this);
  objectCount = 0;
  materialCount = 0;
  trackNodeCount = 0;
}

bool SceneStore::ReserveObject(std::int32_t index) {
  return Reserve(objects, index, kMaxSceneObjects);
}

bool SceneStore::ReserveMaterial(std::int32_t index) {
  return Reserve(materials, index, kMaxMaterials);
}

bool SceneStore::ReserveTrackNode(std::int32_t index) {
  if (!Reserve(trackNodes, index, kMaxTrackNodes)) return false;
  SizeTracks(*this, trackNodes.size());
  return true;
}

SceneObject* ObjectAt(const SceneStore& store, int index) {
  if (index < 0 || index >= store.objectCount ||
      static_cast<std::size_t>(index) >= store.objects.size()) {
    return nullptr;
  }
  return store.objects[static_cast<std::size_t>(index)].get();
}

}  // namespace converter
