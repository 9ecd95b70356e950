// The frame build: posing, morphing and the frame records put together, and the
// checks a loaded scene passes once before any build.
#include "converter/model/model_builder.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/host_file.h"
#include "converter/model/frame_records.h"
#include "converter/model/model_file.h"
#include "converter/model/model_morph.h"
#include "converter/model/model_pose.h"
#include "converter/reader/scene_store.h"

using common::AtomicFile;
using common::Status;

namespace converter {

namespace {

// Names a node in an error message; ObjectAt may find no object for it, which is reported as
// having no mesh.
std::string NodeDescription(const SceneStore& store, int nodeIndex) {
  const TrackNode& node = store.trackNodes[static_cast<std::size_t>(nodeIndex)];
  const SceneObject* object = ObjectAt(store, node.object);
  std::string text = "object node " + std::to_string(nodeIndex);
  text += object != nullptr ? " (" + ObjectName(*object) + ")" : " (no mesh)";
  return text;
}

bool HasKeys(const KeyTrack& track) {
  return track.firstKey != nullptr && track.keyCount != 0;
}

// The totals of the objects output at the frame last posed.
FrameTotals CountOutput(const ModelBuilder& builder) {
  // Hidden states belong to the frame posed last, so the totals are right only after that frame's
  // posing has run.
  FrameTotals totals;
  const SceneStore& store = builder.store;
  for (int i = 0; i < store.objectCount; ++i) {
    const SceneObject& object = *store.objects[static_cast<std::size_t>(i)];
    if (!IsOutputObject(builder, object)) continue;
    totals.faceTotal += object.faceCount;
    totals.vertexTotal += static_cast<std::uint32_t>(object.vertexCount);
  }
  return totals;
}

}  // namespace

std::string ObjectName(const SceneObject& object) {
  // The search is bounded by the field, because a name that fills it has no terminator to stop at.
  const char* end = static_cast<const char*>(std::memchr(object.name, '\0', sizeof object.name));
  return std::string(object.name, end != nullptr ? end : object.name + sizeof object.name);
}

bool IsOutputObject(const ModelBuilder& builder, const SceneObject& object) {
  // A static scene is never posed, so morph roles and hidden states are ignored here rather than
  // read.
  if (builder.staticScene) return true;
  return object.morphRole != kMorphTarget && object.hidden == 0;
}

// Posing comes first, since it decides which objects are hidden; counting, faces and vertices then
// all use that same state. The store is changed even when nothing is written: transforms, morphed
// positions and world positions are left at this frame.
std::optional<FrameTotals> BuildFrame(const ModelBuilder& builder, float frame, BuildMode mode,
                                      const float centre[3], const float scale[3],
                                      AtomicFile* file) {
  // Written as a negated range test so that a NaN frame, for which every comparison is false, is
  // refused too.
  if (!(frame >= 0.0f && frame <= static_cast<float>(kMaxModelFrames))) return std::nullopt;
  SceneStore& store = builder.store;
  // Writing needs Write mode, a centre, a scale and a file together; if one is lacking, the build
  // only poses, places and counts.
  AtomicFile* out =
      mode == BuildMode::Write && centre != nullptr && scale != nullptr ? file : nullptr;

  if (builder.staticScene) {
    // Every object stays where the file places it.
  } else if (builder.poser != nullptr) {
    builder.poser->PoseFrame(store, frame);
  } else {
    // The keyframer path needs both calls: PoseScene for the nodes, then EvaluateMorph for the
    // morph bases, whose vertices are placed from their morphed positions.
    PoseScene(store, frame);
    EvaluateMorph(store, frame);
  }

  const FrameTotals totals = CountOutput(builder);
  // The frame block is its totals, then all faces, then all vertices, so the totals must be known
  // before the first record goes out.
  if (out != nullptr) {
    const ModelFrame header{totals.faceTotal, totals.vertexTotal};
    out->Write(&header, sizeof header);
  }

  // Faces: corners shifted by the vertices of the output objects before them.
  const auto frameNumber = static_cast<std::int16_t>(static_cast<std::int32_t>(std::floor(frame)));
  // For output objects of 8 and 4 vertices the bases are 0 and 8, and a third object starts at 12.
  // A skipped object does not advance the base, because its vertices are not written either.
  std::uint32_t vertexBase = 0;
  for (int i = 0; i < store.objectCount; ++i) {
    const SceneObject& object = *store.objects[static_cast<std::size_t>(i)];
    if (!IsOutputObject(builder, object)) continue;
    if (out != nullptr) {
      WriteFaceRecords(store, object, vertexBase, frameNumber, builder.console, *out);
    }
    vertexBase += static_cast<std::uint32_t>(object.vertexCount);
  }

  // A second pass over the objects, since vertices follow the faces of the whole frame. It must
  // keep the order and the filter of the face pass, or the shifted corners would point at other
  // vertices. It also runs without a file, to bring the world positions up to date.
  for (int i = 0; i < store.objectCount; ++i) {
    SceneObject& object = *store.objects[static_cast<std::size_t>(i)];
    if (!IsOutputObject(builder, object)) continue;
    PlaceVertices(object, builder.staticScene, centre, scale, out);
  }
  return totals;
}

// Must run before the other two checks, which index the tables and dereference the objects without
// testing them.
Status CheckSceneTables(const SceneStore& store) {
  const auto fits = [](int count, std::size_t size) {
    // The sign is tested first, because a negative count cast to size_t would become a huge
    // number.
    return count >= 0 && static_cast<std::size_t>(count) <= size;
  };
  const int nodes = store.trackNodeCount;
  // The track tables are indexed by node number in parallel with trackNodes, so each must reach
  // the node count.
  if (!fits(store.objectCount, store.objects.size()) ||
      !fits(store.materialCount, store.materials.size()) || !fits(nodes, store.trackNodes.size()) ||
      !fits(nodes, store.positionTracks.size()) || !fits(nodes, store.rotationTracks.size()) ||
      !fits(nodes, store.scaleTracks.size()) || !fits(nodes, store.morphTracks.size()) ||
      !fits(nodes, store.hideTracks.size())) {
    return Status::Error("the scene's tables do not hold the records they count");
  }
  for (int i = 0; i < store.objectCount; ++i) {
    const SceneObject* object = store.objects[static_cast<std::size_t>(i)].get();
    if (object == nullptr) return Status::Error("object " + std::to_string(i) + " is missing");
    if (!fits(object->vertexCount, object->vertices.size()) ||
        object->faceCount > object->faces.size() ||
        object->faceCount > object->faceMaterials.size()) {
      return Status::Error("object " + std::to_string(i) + " (" + ObjectName(*object) +
                           ") holds fewer vertices or faces than it counts");
    }
  }
  for (int i = 0; i < nodes; ++i) {
    const KeyTrack& morph = store.morphTracks[static_cast<std::size_t>(i)];
    if (morph.keyCount != 0 && morph.firstKey == nullptr) {
      return Status::Error("the morph track of node " + std::to_string(i) + " has no keys");
    }
  }
  return Status::Ok();
}

// Only position and scale keys are demanded; a node without rotation keys can still be posed.
Status CheckSceneTracks(const SceneStore& store) {
  for (int i = 0; i < store.trackNodeCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    // Other kinds of node take the identity as their own pose, so they need no keys.
    if (store.trackNodes[index].kind != kNodeObject) continue;
    for (const auto& [track, name] : {std::pair{&store.positionTracks[index], "position"},
                                      std::pair{&store.scaleTracks[index], "scale"}}) {
      if (!HasKeys(*track)) {
        return Status::Error(NodeDescription(store, i) + " has no " + name +
                             " keys: its pose cannot be built");
      }
    }
  }
  return Status::Ok();
}

// Corners are relative to their own object here; WriteFaceRecords adds the vertex base later. A
// corner past its object would, once shifted, land on another object's vertex or beyond the frame.
Status CheckFaceCorners(const SceneStore& store) {
  for (int i = 0; i < store.objectCount; ++i) {
    const SceneObject& object = *store.objects[static_cast<std::size_t>(i)];
    for (std::uint32_t f = 0; f < object.faceCount; ++f) {
      const SceneFace& face = object.faces[f];
      for (int k = 0; k < 3; ++k) {
        // An object of 8 vertices accepts corners 0 to 7 and refuses 8; an object without vertices
        // refuses every face.
        if (face.corners[k] >= object.vertexCount) {
          return Status::Error("object " + std::to_string(i) + " (" + ObjectName(object) +
                               ") face " + std::to_string(f) + " uses vertex " +
                               std::to_string(face.corners[k]) + " of " +
                               std::to_string(object.vertexCount));
        }
      }
    }
  }
  return Status::Ok();
}

}  // namespace converter
