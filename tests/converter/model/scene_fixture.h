/*
 * Meshes, materials and nodes go straight into the store, while keys gather per node in pending_
 * until Finish copies them into linked arrays and runs the key setup. A test therefore adds
 * objects first, then nodes, then keys, and calls Finish before it hands builder() to the code
 * under test. The Add methods return the index that later calls take, and the key methods return
 * the fixture so that calls can be chained. Keys added after Finish reach the store only through
 * another Finish.
 */
#pragma once

// Fills a scene store in memory, as a read would leave it, for tests of the model
// builder and the model file. Coordinates are in the store's axes.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/console.h"
#include "converter/math/key_interpolation.h"
#include "converter/math/quat.h"
#include "converter/math/rotation_track.h"
#include "converter/model/model_builder.h"
#include "converter/reader/scene_store.h"

using namespace converter;

struct P3 {
  double x, y, z;
};

class SceneFixture {
 public:
  SceneFixture() { Clear(); }
  ~SceneFixture() { Clear(); }
  // Tracks hold raw pointers to keys owned by this fixture's store, so a member-wise copy would
  // point into another fixture's arrays.
  SceneFixture(const SceneFixture&) = delete;
  SceneFixture& operator=(const SceneFixture&) = delete;

  void Clear() {
    SceneStore& s = store;
    s.objects.clear();
    s.materials.clear();
    s.trackNodes.clear();
    // Tracks go before keyArrays, which owns the keys they point to, so no track is left pointing
    // at freed keys.
    for (auto* tracks : {&s.positionTracks, &s.targetTracks, &s.rotationTracks, &s.scaleTracks,
                         &s.fovTracks, &s.rollTracks, &s.morphTracks, &s.hideTracks}) {
      tracks->clear();
    }
    s.keyArrays.clear();
    s.objectCount = s.materialCount = s.trackNodeCount = 0;
    s.firstFrame = s.lastFrame = 0;
  }

  // An object with the given vertices and faces (corners as the store holds them).
  int AddMesh(const std::string& name, const std::vector<P3>& vertices,
              const std::vector<std::vector<std::uint16_t>>& faces) {
    auto object = std::make_unique<SceneObject>();
    std::strncpy(object->name, name.c_str(), kObjectNameSize - 1);
    object->vertexCount = static_cast<std::int32_t>(vertices.size());
    // One element more than vertexCount, so that element 0 exists even for a mesh without
    // vertices; the faces below get the same spare.
    object->vertices.resize(vertices.size() + 1);
    for (std::size_t v = 0; v < vertices.size(); ++v) {
      SceneVertex& out = object->vertices[v];
      out = {};
      out.local[0] = vertices[v].x;
      out.local[1] = vertices[v].y;
      out.local[2] = vertices[v].z;
      // Gives each vertex its own texture coordinates: vertex 2 gets u 0.5 and v 0.75.
      out.u = static_cast<float>(v) * 0.25f;
      out.v = 1.0f - static_cast<float>(v) * 0.125f;
    }
    object->faceCount = static_cast<std::uint32_t>(faces.size());
    object->faces.resize(faces.size() + 1);
    object->faceMaterials.assign(faces.size() + 1, -1);
    for (std::size_t f = 0; f < faces.size(); ++f) {
      SceneFace& face = object->faces[f];
      std::memset(&face, 0, sizeof face);
      // Each face must list at least three corners. Further ones are ignored, and the indices are
      // not checked against the vertex count.
      for (std::size_t k = 0; k < 3; ++k) face.corners[k] = faces[f][k];
      face.corners[3] = 0xFFFF;
      face.cornerCount = 3;
      face.transparency = 100;
      face.textureNumber = -1;
      face.lightmapPage = -1;
    }
    store.objects.push_back(std::move(object));
    return store.objectCount++;
  }

  // A box of 8 vertices and 12 faces from lo to hi.
  int AddBox(const std::string& name, P3 lo, P3 hi) {
    std::vector<P3> v;
    for (int i = 0; i < 8; ++i) {
      // The bits of i pick the corner: bit 0 for X, bit 1 for Y, bit 2 for Z. Vertex 5 is thus
      // (hi.x, lo.y, hi.z), and the face list below relies on this numbering.
      v.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    // Two triangles per side, in the order low Z, high Z, low Y, high Y, low X, high X. With lo
    // below hi, the cross product (b - a) x (c - a) points into the box: for 0, 1, 3 on the low Z
    // side it is +Z.
    return AddMesh(name, v,
                   {{0, 1, 3},
                    {0, 3, 2},
                    {4, 6, 7},
                    {4, 7, 5},
                    {0, 4, 5},
                    {0, 5, 1},
                    {2, 3, 7},
                    {2, 7, 6},
                    {0, 2, 6},
                    {0, 6, 4},
                    {1, 5, 7},
                    {1, 7, 3}});
  }

  // A tetrahedron-like mesh of 4 vertices and 4 faces.
  int AddQuad(const std::string& name, P3 at) {
    // The corners run the same way round as in AddBox, with the cross product pointing inwards.
    return AddMesh(name,
                   {{at.x, at.y, at.z},
                    {at.x + 1, at.y, at.z},
                    {at.x, at.y + 1, at.z},
                    {at.x, at.y, at.z + 1}},
                   {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
  }

  int AddMaterial(std::uint16_t transparency) {
    SceneMaterial material{};
    material.transparency = transparency;
    store.materials.push_back(material);
    return store.materialCount++;
  }

  // A node; its tracks start empty.
  int AddNode(std::uint16_t kind, int object, std::uint16_t parent = kNoParent) {
    TrackNode node{};
    node.kind = kind;
    node.object = static_cast<std::int16_t>(object);
    node.parent = parent;
    store.trackNodes.push_back(node);
    // Keeps pending_ in step with trackNodes, so that one node index serves both.
    pending_.emplace_back();
    return store.trackNodeCount++;
  }

  // An object node at a place, with unit scale: one key per track.
  int AddObjectNode(int object, P3 position = {0, 0, 0}, std::uint16_t parent = kNoParent) {
    const int node = AddNode(kNodeObject, object, parent);
    // These keys sit at frame 0. A test that wants its own key there has to drop the track first,
    // since key methods append and never replace.
    Position(node, 0, position);
    Scale(node, 0, {1, 1, 1});
    return node;
  }

  // Keys keep the order of the calls and are not sorted, so they must be added by rising frame;
  // Link takes the track's last frame from the last key.
  SceneFixture& Position(int node, int frame, P3 p) {
    VectorKey(pending_[node].position, frame, p);
    return *this;
  }
  SceneFixture& Scale(int node, int frame, P3 s) {
    VectorKey(pending_[node].scale, frame, s);
    return *this;
  }
  // A rotation key turning on from the previous key by angle about (ax, ay, az).
  SceneFixture& Rotation(int node, int frame, float angle, float ax, float ay, float az) {
    Pending& p = pending_[node];
    TrackKey key = NewKey(frame);
    Quat q;
    QuatFromAngleAxis(angle, ax, ay, az, q);
    // The running total is cut to a whole number at every key: two turns of 1.5 give 1, then 2,
    // not 3. The quaternion is built from the uncut angle.
    p.angleTotal = static_cast<std::int32_t>(p.angleTotal + static_cast<double>(angle));
    key.value[0] = static_cast<float>(p.angleTotal);
    key.value[1] = ax;
    key.value[2] = ay;
    key.value[3] = az;
    // Each key stores the orientation reached so far, not its own turn, so every call builds on
    // the ones before it.
    QuatMultiply(q, p.accumulator, p.accumulator);
    key.rotation = p.accumulator;
    p.rotation.push_back(key);
    return *this;
  }
  SceneFixture& Hide(int node, int frame) {
    pending_[node].hide.push_back(NewKey(frame));
    return *this;
  }
  // A morph key naming an object (or kNoObject), marking roles as a read does.
  SceneFixture& Morph(int node, int frame, std::uint16_t target) {
    TrackKey key = NewKey(frame);
    key.morphObject = target;
    pending_[node].morph.push_back(key);
    // The role is set at once rather than in Finish, so the target object must already have been
    // added. A target not below objectCount only goes into the key. If several keys name one
    // object, the last call decides its role.
    if (target < store.objectCount) {
      store.objects[target]->morphRole =
          target == store.trackNodes[node].object ? kMorphBase : kMorphTarget;
    }
    return *this;
  }
  SceneFixture& Frames(std::uint32_t last) {
    store.lastFrame = last;
    return *this;
  }
  // Drops a node's position or scale keys.
  SceneFixture& DropPosition(int node) {
    pending_[node].position.clear();
    return *this;
  }
  SceneFixture& DropScale(int node) {
    pending_[node].scale.clear();
    return *this;
  }

  // Links every pending track into the store and runs the key setup.
  void Finish() {
    SceneStore& s = store;
    const std::size_t nodes = pending_.size();
    for (auto* tracks : {&s.positionTracks, &s.targetTracks, &s.rotationTracks, &s.scaleTracks,
                         &s.fovTracks, &s.rollTracks, &s.morphTracks, &s.hideTracks}) {
      // Every table gets one entry per node, even where there are no keys. The target, field of
      // view and roll tracks stay empty, as the fixture has no pending keys for them.
      tracks->assign(nodes, KeyTrack{0, 0, 0, nullptr, nullptr});
    }
    s.keyArrays.clear();
    // The setup works on the linked keys, so Link comes first for each track. Hide keys carry
    // nothing but a frame and are linked without a setup.
    for (std::size_t i = 0; i < nodes; ++i) {
      Link(pending_[i].position, s.positionTracks[i]);
      SetupKeyTrack(s.positionTracks[i]);
      Link(pending_[i].scale, s.scaleTracks[i]);
      SetupKeyTrack(s.scaleTracks[i]);
      Link(pending_[i].rotation, s.rotationTracks[i]);
      SetupRotationTrack(s.rotationTracks[i]);
      Link(pending_[i].morph, s.morphTracks[i]);
      SetupKeyTrack(s.morphTracks[i]);
      Link(pending_[i].hide, s.hideTracks[i]);
    }
  }

  // The builder of the scene; the builder's lines go to console.
  ModelBuilder builder() { return ModelBuilder{store, console, staticScene}; }

  SceneObject& Object(int index) { return *store.objects[index]; }
  P3 World(int object, int vertex) const {
    const double* w = store.objects[object]->vertices[vertex].world;
    return {w[0], w[1], w[2]};
  }
  P3 Morphed(int object, int vertex) const {
    const double* m = store.objects[object]->vertices[vertex].morphed;
    return {m[0], m[1], m[2]};
  }

 private:
  struct Pending {
    std::vector<TrackKey> position, scale, rotation, morph, hide;
    // Starts as the identity, so the first rotation key holds just its own turn.
    Quat accumulator = {1, 0, 0, 0};
    std::int32_t angleTotal = 0;
  };

  static TrackKey NewKey(int frame) {
    TrackKey key;
    std::memset(&key, 0, sizeof key);
    key.frame = static_cast<std::int16_t>(frame);
    return key;
  }

  static void VectorKey(std::vector<TrackKey>& keys, int frame, P3 p) {
    TrackKey key = NewKey(frame);
    key.position[0] = p.x;
    key.position[1] = p.y;
    key.position[2] = p.z;
    // value[0] stays 0 here; it is the slot in which Rotation stores the total angle.
    key.value[1] = static_cast<float>(p.x);
    key.value[2] = static_cast<float>(p.y);
    key.value[3] = static_cast<float>(p.z);
    keys.push_back(key);
  }

  void Link(const std::vector<TrackKey>& keys, KeyTrack& track) {
    track = {0, 0, 0, nullptr, nullptr};
    if (keys.empty()) return;
    auto array = std::make_unique<TrackKey[]>(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      // The links are set after the copy, which would otherwise overwrite them with the null links
      // of the pending key. They point into the new array, not into pending_.
      array[k] = keys[k];
      array[k].previous = k > 0 ? &array[k - 1] : nullptr;
      array[k].next = k + 1 < keys.size() ? &array[k + 1] : nullptr;
    }
    track.keyCount = static_cast<std::uint16_t>(keys.size());
    track.firstKey = &array[0];
    track.lastKey = &array[keys.size() - 1];
    track.lastFrame = track.lastKey->frame;
    // Moving the unique_ptr leaves the keys where they are, so the pointers set above stay valid,
    // also when keyArrays grows.
    store.keyArrays.push_back(std::move(array));
  }

  std::vector<Pending> pending_;

 public:
  SceneStore store;
  common::ConsoleBuffer console;
  bool staticScene = false;
};
