#include "converter/model/model_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/engine_records.h"
#include "common/host_file.h"
#include "common/program_end.h"
#include "converter/math/key_interpolation.h"
#include "converter/math/matrix.h"
#include "converter/math/quat.h"
#include "converter/math/rotation_track.h"
#include "converter/model/model_file.h"
#include "converter/reader/scene_store.h"

ModelBuilder modelBuilder;

namespace {

constexpr std::uint16_t kFaceFlags = 48;

// An object's name; a name that fills its field has no terminator.
std::string ObjectName(const SceneObject& object) {
  const char* end = static_cast<const char*>(std::memchr(object.name, '\0', sizeof object.name));
  return std::string(object.name, end != nullptr ? end : object.name + sizeof object.name);
}

SceneObject* ObjectAt(int index) {
  if (index < 0 || index >= sceneStore.objectCount) return nullptr;
  return sceneStore.objects[static_cast<std::size_t>(index)].get();
}

std::string NodeDescription(int nodeIndex) {
  const TrackNode& node = sceneStore.trackNodes[static_cast<std::size_t>(nodeIndex)];
  const SceneObject* object = ObjectAt(node.object);
  std::string text = "object node " + std::to_string(nodeIndex);
  text += object != nullptr ? " (" + ObjectName(*object) + ")" : " (no mesh)";
  return text;
}

[[noreturn]] void EndMissingTrack(int nodeIndex, const char* track) {
  EndProgram("",
             NodeDescription(nodeIndex) + " has no " + track + " keys: its pose cannot be built");
}

// Each node's own pose, then its parent's, in table order. Nodes that the
// builder does not pose from tracks take the identity as their own pose at every
// build, so that a chain through them neither collapses nor grows from build to
// build.
void PoseNodes(float frame) {
  const int nodeCount = sceneStore.trackNodeCount;
  for (int i = 0; i < nodeCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    TrackNode& node = sceneStore.trackNodes[index];
    if (node.kind == kNodeObject) {
      double position[3];
      double scale[3];
      if (!EvaluateVectorTrack(sceneStore.positionTracks[index], frame, position)) {
        EndMissingTrack(i, "position");
      }
      if (!EvaluateVectorTrack(sceneStore.scaleTracks[index], frame, scale)) {
        EndMissingTrack(i, "scale");
      }
      Quat rotation;
      QuatIdentity(rotation);  // a node without rotation keys keeps its axes
      EvaluateRotationTrack(sceneStore.rotationTracks[index], frame, rotation);
      EvaluateHideTrack(sceneStore.hideTracks[index], frame, node.hidden);

      Matrix3x4 rotate;
      QuatToMatrix(rotation, rotate);
      rotate.m[0][3] = static_cast<float>(position[0]);
      rotate.m[1][3] = static_cast<float>(position[1]);
      rotate.m[2][3] = static_cast<float>(position[2]);
      Matrix3x4 scaling;
      MatrixScaling(scale[0], scale[1], scale[2], scaling);
      MatrixMultiply(rotate, scaling, node.transform);
    } else {
      MatrixIdentity(node.transform);
    }
    // Cameras and their targets move on their own; a parent index outside the
    // table means no parent.
    if (node.parent != kNoParent && node.parent < nodeCount && node.kind != kNodeCamera &&
        node.kind != kNodeCameraTarget) {
      MatrixMultiply(sceneStore.trackNodes[node.parent].transform, node.transform, node.transform);
    }
  }
}

// Objects take the poses of the object nodes that drive them. An object that
// no node drives keeps the transform and hidden state it was created with.
void HandPosesToObjects() {
  for (int i = 0; i < sceneStore.trackNodeCount; ++i) {
    const TrackNode& node = sceneStore.trackNodes[static_cast<std::size_t>(i)];
    if (node.kind != kNodeObject) continue;
    SceneObject* object = ObjectAt(node.object);
    if (object == nullptr) continue;
    MatrixCopy(node.transform, object->transform);
    object->hidden = static_cast<std::uint8_t>(node.hidden & 0xFF);
  }
}

// The faces of one object as ModelFace records of the frame being written.
void WriteFaces(const SceneObject& object, std::uint32_t vertexBase, std::int16_t frame,
                AtomicFile& file) {
  std::vector<ModelFace> records(object.faceCount);
  for (std::uint32_t f = 0; f < object.faceCount; ++f) {
    ModelFace face = object.faces[f];
    const std::int16_t material = object.faceMaterials[f];
    face.transparency = 0;  // no material: the transparency every material starts with
    if (material >= 0 && material < sceneStore.materialCount) {
      face.transparency = sceneStore.materials[static_cast<std::size_t>(material)].transparency;
    }
    for (auto& corner : face.lightmapCoords) corner[0] = corner[1] = 0.0f;
    if (face.cornerCount != 3) std::fputs("lofasz\n", stdout);
    face.cornerCount = 3;
    face.flags = kFaceFlags;
    face.frame = frame;
    face.textureNumber = -1;
    face.lightmapPage = -1;
    for (int k = 0; k < 3; ++k) {
      face.corners[k] = static_cast<std::uint16_t>(face.corners[k] + vertexBase);
    }
    records[f] = face;
  }
  file.Write(records.data(), records.size() * sizeof(ModelFace));
}

// Places one object's vertices in scene space; when writing, also centres, scales
// and writes them.
void PlaceVertices(SceneObject& object, const float centre[3], const float scale[3],
                   AtomicFile* file) {
  const auto count = static_cast<std::size_t>(object.vertexCount);
  const bool morphed = object.morphRole != kMorphOrdinary;
  const float(*m)[4] = object.transform.m;
  std::vector<ModelVertex> records(file != nullptr ? count : 0);
  for (std::size_t v = 0; v < count; ++v) {
    SceneVertex& vertex = object.vertices[v];
    if (modelBuilder.staticScene) {
      std::copy_n(vertex.stored, 3, vertex.world);
    } else {
      const double* source = morphed ? vertex.morphed : vertex.local;
      for (int row = 0; row < 3; ++row) {
        vertex.world[row] = double{m[row][0]} * source[0] + double{m[row][1]} * source[1] +
                            double{m[row][2]} * source[2] + double{m[row][3]};
      }
    }
    if (file == nullptr) continue;
    ModelVertex out{};
    for (int axis = 0; axis < 3; ++axis) {
      vertex.world[axis] = (vertex.world[axis] - double{centre[axis]}) * double{scale[axis]};
      out.position[axis] = static_cast<float>(vertex.world[axis]);
    }
    out.u = vertex.u;
    out.v = vertex.v;
    records[v] = out;
  }
  if (file != nullptr) file->Write(records.data(), records.size() * sizeof(ModelVertex));
}

const SceneObject* MorphTarget(std::uint16_t index) {
  return ObjectAt(index);
}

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

bool IsOutputObject(const SceneObject& object) {
  if (modelBuilder.staticScene) return true;
  return object.morphRole != kMorphTarget && object.hidden == 0;
}

void EvaluateMorph(float frame) {
  for (int i = 0; i < sceneStore.objectCount; ++i) {
    SceneObject& object = *sceneStore.objects[static_cast<std::size_t>(i)];
    if (object.morphRole != kMorphBase) continue;
    for (std::size_t v = 0; v < static_cast<std::size_t>(object.vertexCount); ++v) {
      SceneVertex& vertex = object.vertices[v];
      for (int axis = 0; axis < 3; ++axis) vertex.morphed[axis] = vertex.local[axis];
    }
  }

  for (int i = 0; i < sceneStore.trackNodeCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    const KeyTrack& track = sceneStore.morphTracks[index];
    if (track.keyCount == 0 || track.firstKey == nullptr) continue;
    SceneObject* base = ObjectAt(sceneStore.trackNodes[index].object);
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
      const SceneObject* last = MorphTarget(keys[keyCount - 1].morphObject);
      Blend(*base, last, last, 1.0f);
      continue;
    }
    const TrackKey& from = keys[k0];
    const TrackKey& to = keys[k0 + 1];
    const int span = int{to.frame} - int{from.frame};
    // Two keys at one frame: the later one holds from there on.
    const float u =
        span == 0 ? 1.0f : (frame - static_cast<float>(from.frame)) / static_cast<float>(span);
    Blend(*base, MorphTarget(from.morphObject), MorphTarget(to.morphObject), u);
  }
}

void BuildFrame(BuildMode mode, const float centre[3], const float scale[3], AtomicFile* file) {
  const float frame = modelBuilder.currentFrame;
  if (!(frame >= 0.0f && frame <= static_cast<float>(kMaxModelFrames))) {
    EndProgram("", "frame " + std::to_string(frame) + " cannot be built: frames run from 0 to " +
                       std::to_string(kMaxModelFrames));
  }
  AtomicFile* out =
      mode == BuildMode::Write && centre != nullptr && scale != nullptr ? file : nullptr;

  if (!modelBuilder.staticScene) {
    PoseNodes(frame);
    EvaluateMorph(frame);
    HandPosesToObjects();
  }

  if (mode == BuildMode::Count) {
    modelBuilder.faceTotal = 0;
    modelBuilder.vertexTotal = 0;
  } else if (out != nullptr) {
    const ModelFrame header{modelBuilder.faceTotal, modelBuilder.vertexTotal};
    out->Write(&header, sizeof header);
  }

  // Faces: corners shifted by the vertices of the output objects before them.
  const auto frameNumber = static_cast<std::int16_t>(static_cast<std::int32_t>(std::floor(frame)));
  std::uint32_t vertexBase = 0;
  for (int i = 0; i < sceneStore.objectCount; ++i) {
    const SceneObject& object = *sceneStore.objects[static_cast<std::size_t>(i)];
    if (!IsOutputObject(object)) continue;
    if (mode == BuildMode::Count) {
      modelBuilder.faceTotal += object.faceCount;
      modelBuilder.vertexTotal += static_cast<std::uint32_t>(object.vertexCount);
    } else if (out != nullptr) {
      WriteFaces(object, vertexBase, frameNumber, *out);
    }
    vertexBase += static_cast<std::uint32_t>(object.vertexCount);
  }

  for (int i = 0; i < sceneStore.objectCount; ++i) {
    SceneObject& object = *sceneStore.objects[static_cast<std::size_t>(i)];
    if (!IsOutputObject(object)) continue;
    PlaceVertices(object, centre, scale, out);
  }
}

Status CheckSceneTables() {
  const auto fits = [](int count, std::size_t size) {
    return count >= 0 && static_cast<std::size_t>(count) <= size;
  };
  const int nodes = sceneStore.trackNodeCount;
  if (!fits(sceneStore.objectCount, sceneStore.objects.size()) ||
      !fits(sceneStore.materialCount, sceneStore.materials.size()) ||
      !fits(nodes, sceneStore.trackNodes.size()) ||
      !fits(nodes, sceneStore.positionTracks.size()) ||
      !fits(nodes, sceneStore.rotationTracks.size()) ||
      !fits(nodes, sceneStore.scaleTracks.size()) || !fits(nodes, sceneStore.morphTracks.size()) ||
      !fits(nodes, sceneStore.hideTracks.size())) {
    return Status::Error("the scene's tables do not hold the records they count");
  }
  for (int i = 0; i < sceneStore.objectCount; ++i) {
    const SceneObject* object = sceneStore.objects[static_cast<std::size_t>(i)].get();
    if (object == nullptr) return Status::Error("object " + std::to_string(i) + " is missing");
    if (!fits(object->vertexCount, object->vertices.size()) ||
        object->faceCount > object->faces.size() ||
        object->faceCount > object->faceMaterials.size()) {
      return Status::Error("object " + std::to_string(i) + " (" + ObjectName(*object) +
                           ") holds fewer vertices or faces than it counts");
    }
  }
  for (int i = 0; i < nodes; ++i) {
    const KeyTrack& morph = sceneStore.morphTracks[static_cast<std::size_t>(i)];
    if (morph.keyCount != 0 && morph.firstKey == nullptr) {
      return Status::Error("the morph track of node " + std::to_string(i) + " has no keys");
    }
  }
  return Status::Ok();
}

Status CheckFaceCorners() {
  for (int i = 0; i < sceneStore.objectCount; ++i) {
    const SceneObject& object = *sceneStore.objects[static_cast<std::size_t>(i)];
    if (object.morphRole == kMorphTarget && !modelBuilder.staticScene) continue;
    for (std::uint32_t f = 0; f < object.faceCount; ++f) {
      const SceneFace& face = object.faces[f];
      for (int k = 0; k < 3; ++k) {
        if (face.corners[k] >= object.vertexCount) {
          return Status::Error("object " + std::to_string(i) + " (" + ObjectName(object) +
                               "): face " + std::to_string(f) + " uses vertex " +
                               std::to_string(face.corners[k]) + " of " +
                               std::to_string(object.vertexCount));
        }
      }
    }
  }
  return Status::Ok();
}
