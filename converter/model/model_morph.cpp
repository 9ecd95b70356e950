// Morphing: the morph-base objects' shapes blended between their targets.
#include "converter/model/model_morph.h"

#include <cstddef>
#include <cstdint>

#include "converter/model/model_builder.h"
#include "converter/reader/scene_store.h"

namespace converter {

namespace {

// One vertex of a target, or the base's own where the target has none.
const double* TargetLocal(const SceneObject* target, const SceneObject& base, std::size_t v) {
  if (target != nullptr && v < static_cast<std::size_t>(target->vertexCount)) {
    return target->vertices[v].local;
  }
  return base.vertices[v].local;
}

void Blend(SceneObject& base, const SceneObject* from, const SceneObject* to, float u) {
  const float w = 1.0f - u;
  const auto count = static_cast<std::size_t>(base.vertexCount);
  for (std::size_t v = 0; v < count; ++v) {
    const double* a = TargetLocal(from, base, v);
    const double* b = TargetLocal(to, base, v);
    for (int axis = 0; axis < 3; ++axis) {
      base.vertices[v].morphed[axis] = double{w} * a[axis] + double{u} * b[axis];
    }
  }
}

}  // namespace

void EvaluateMorph(SceneStore& store, float frame) {
  for (int i = 0; i < store.objectCount; ++i) {
    SceneObject& object = *store.objects[static_cast<std::size_t>(i)];
    if (object.morphRole != kMorphBase) continue;
    for (std::size_t v = 0; v < static_cast<std::size_t>(object.vertexCount); ++v) {
      SceneVertex& vertex = object.vertices[v];
      for (int axis = 0; axis < 3; ++axis) vertex.morphed[axis] = vertex.local[axis];
    }
  }

  for (int i = 0; i < store.trackNodeCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const KeyTrack& track = store.morphTracks[index];
    if (track.keyCount == 0 || track.firstKey == nullptr) continue;
    SceneObject* base = ObjectAt(store, store.trackNodes[index].object);
    if (base == nullptr) continue;

    // The segment: the first key whose next key is not before the frame. The keys
    // are one array in list order.
    const TrackKey* keys = track.firstKey;
    const std::size_t keyCount = track.keyCount;
    std::size_t k0 = keyCount;
    for (std::size_t k = 0; k + 1 < keyCount; ++k) {
      if (static_cast<float>(keys[k + 1].frame) >= frame) {
        k0 = k;
        break;
      }
    }
    if (k0 == keyCount) {
      // After the last key (or a single key): hold the last target.
      const SceneObject* last = ObjectAt(store, keys[keyCount - 1].morphObject);
      Blend(*base, last, last, 1.0f);
      continue;
    }
    const TrackKey& from = keys[k0];
    const TrackKey& to = keys[k0 + 1];
    const int span = int{to.frame} - int{from.frame};
    // Two keys at one frame: the later one holds from there on.
    const float u =
        span == 0 ? 1.0f : (frame - static_cast<float>(from.frame)) / static_cast<float>(span);
    Blend(*base, ObjectAt(store, from.morphObject), ObjectAt(store, to.morphObject), u);
  }
}

}  // namespace converter
