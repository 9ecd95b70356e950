/*
 * Reads a glTF file into the scene store and re-poses its vertices frame by frame. Read decodes
 * and checks everything once, keeps the results in the poser, drops the raw buffers and fills the
 * store with the rest pose. A caller then picks an animation with FindAnimation and UseAnimation,
 * and PoseFrame writes the vertices for a frame into the store's morphed places. Objects in the
 * poser and in the store are matched by index, so PoseFrame needs the store that Read filled, with
 * its objects in the same order.
 */
#include "converter/gltf/gltf_scene_poser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "converter/gltf/gltf_file.h"
#include "converter/gltf/gltf_json.h"
#include "converter/model/model_builder.h"
#include "converter/reader/scene_store.h"

using common::Status;

namespace converter::gltf {

namespace {

// Node name, else mesh name, else "node N", cut to the object name field.
void NameObject(const Document& document, const ObjectGeometry& geometry, SceneObject& object) {
  std::string name = document.nodes[geometry.node].name;
  if (name.empty()) name = document.meshes[geometry.mesh].name;
  if (name.empty()) name = "node " + std::to_string(geometry.node);
  // Counts bytes and leaves one for the closing zero, so a longer name loses its end.
  const std::size_t length = std::min(name.size(), sizeof object.name - 1);
  std::memcpy(object.name, name.data(), length);
  object.name[length] = '\0';
}

bool AllFinite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The store's objects for the geometry, the vertices at rest.
Status FillStore(const Document& document, const std::vector<ObjectGeometry>& objects,
                 const std::vector<std::vector<double>>& rest, SceneStore& store) {
  store.Reset();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const ObjectGeometry& geometry = objects[i];
    const auto index = static_cast<std::int32_t>(i);
    // On failure the store is released, so the caller is not left with part of a scene.
    if (!store.ReserveObject(index)) {
      store.Release();
      return Status::Error("the scene has more objects than the converter holds");
    }
    auto object = std::make_unique<SceneObject>();
    NameObject(document, geometry, *object);
    // Its shape is posed into morphed at every frame.
    object->morphRole = kMorphBase;
    const std::size_t vertices = geometry.positions.size() / 3;
    object->vertexCount = static_cast<std::int32_t>(vertices);
    object->vertices.resize(vertices);
    for (std::size_t v = 0; v < vertices; ++v) {
      SceneVertex& vertex = object->vertices[v];
      vertex = SceneVertex{};
      vertex.u = geometry.uv[v * 2];
      vertex.v = geometry.uv[v * 2 + 1];
      // All three copies start at rest; PoseFrame later overwrites only morphed, leaving the other
      // two as the rest shape.
      std::copy_n(&rest[i][v * 3], 3, vertex.stored);
      std::copy_n(&rest[i][v * 3], 3, vertex.local);
      std::copy_n(&rest[i][v * 3], 3, vertex.morphed);
    }
    const std::size_t faces = geometry.triangles.size() / 3;
    object->faceCount = static_cast<std::uint32_t>(faces);
    object->faces.resize(faces);
    object->faceMaterials.assign(faces, -1);
    for (std::size_t f = 0; f < faces; ++f) {
      SceneFace& face = object->faces[f];
      // ToModelAxes mirrors the shape, which turns the faces over, and reversing the corners turns
      // them back: (4, 7, 9) is stored as (9, 7, 4). The casts to 16 bits lose nothing, as
      // BuildObjects allows at most 65536 vertices in the scene.
      face = SceneFace{};
      // Reversed, as the .3ds reader turns its faces.
      face.corners[0] = static_cast<std::uint16_t>(geometry.triangles[f * 3 + 2]);
      face.corners[1] = static_cast<std::uint16_t>(geometry.triangles[f * 3 + 1]);
      face.corners[2] = static_cast<std::uint16_t>(geometry.triangles[f * 3]);
      face.corners[3] = 0xFFFF;
      face.cornerCount = 3;
      face.transparency = 100;
      face.textureNumber = -1;
      face.lightmapPage = -1;
    }
    // The vertices already include the node's or the joints' world transforms; any other matrix
    // here would move them a second time.
    MatrixIdentity(object->transform);
    store.objects[i] = std::move(object);
  }
  store.lastFrame = 0;
  store.firstFrame = 0;
  store.objectCount = static_cast<std::int32_t>(objects.size());
  store.materialCount = 0;
  store.trackNodeCount = 0;
  return Status::Ok();
}

}  // namespace

// poser is emptied first and set only at the very end, so after a failure it holds nothing. The
// store is not touched until the rest pose has passed its checks.
Status GltfScenePoser::Read(const std::string& systemPath, SceneStore& store,
                            std::unique_ptr<GltfScenePoser>& poser) {
  poser.reset();
  auto scene = std::make_unique<GltfScenePoser>();
  scene->path_ = systemPath;
  Document& document = scene->document_;
  KS_TRY(ReadGltfFile(systemPath, document));
  const auto fail = [&](const Status& status) {
    return Status::Error(systemPath + ": " + status.message());
  };
  // The order of these steps matters: BuildObjects asks the tree which nodes are in the scene, and
  // PoseObject later looks up joints in the prepared skins.
  if (Status tree = BuildNodeTree(document, scene->tree_); !tree.ok()) return fail(tree);
  if (Status built = BuildObjects(document, scene->tree_, scene->objects_); !built.ok()) {
    return fail(built);
  }
  if (Status skins = PrepareSkins(document, scene->skins_); !skins.ok()) return fail(skins);
  for (std::size_t a = 0; a < document.animations.size(); ++a) {
    const std::string& name = document.animations[a].name;
    // The made-up name is for messages; FindAnimation compares with the name in the file, so an
    // unnamed animation is chosen by its number.
    scene->animationNames_.push_back(name.empty() ? "animation " + std::to_string(a) : name);
  }
  // Every animation is decoded here, while the buffers are read, so that a fault
  // in any shows at the read.
  scene->animations_.resize(document.animations.size());
  for (std::size_t a = 0; a < document.animations.size(); ++a) {
    if (Status prepared = PrepareAnimation(document, a, scene->animations_[a]); !prepared.ok()) {
      return fail(prepared);
    }
  }

  // The rest pose: the nodes as the file places them.
  scene->poses_ = RestPoses(document);
  WorldTransforms(document, scene->tree_, scene->poses_, scene->world_);
  for (std::size_t n = 0; n < document.nodes.size(); ++n) {
    // Checked before posing so that the message can name the node at fault, rather than the object
    // it would spoil.
    if (!AffineIsFinite(scene->world_[n])) {
      return Status::Error(systemPath + ": " + ElementPath("nodes", n) +
                           " has a transform that is not finite");
    }
  }
  std::vector<std::vector<double>> rest(scene->objects_.size());
  for (std::size_t i = 0; i < scene->objects_.size(); ++i) {
    rest[i].resize(scene->objects_[i].positions.size());
    PoseObject(document, scene->objects_[i], scene->world_, scene->poses_, scene->skins_,
               rest[i].data());
    // Finite transforms are not enough: large positions or morph displacements can still overflow
    // when multiplied and added.
    if (!AllFinite(rest[i])) {
      return Status::Error(systemPath + ": the vertices of " +
                           ElementPath("nodes", scene->objects_[i].node) +
                           " are not all at finite places");
    }
  }
  // The buffers were decoded into the objects, skins and animations.
  document.buffers.clear();
  // From here on the accessors have no data behind them, so anything that decodes them must run
  // above.
  document.buffers.shrink_to_fit();
  if (Status filled = FillStore(document, scene->objects_, rest, store); !filled.ok()) {
    return fail(filled);
  }
  poser = std::move(scene);
  return Status::Ok();
}

// Names come before numbers: if animation 0 is called "1", the choice "1" finds animation 0 and
// not the second one. Where names repeat, the first wins. index is left alone on failure.
Status GltfScenePoser::FindAnimation(const std::string& choice, std::size_t& index) const {
  for (std::size_t a = 0; a < animationNames_.size(); ++a) {
    if (document_.animations[a].name == choice && !choice.empty()) {
      index = a;
      return Status::Ok();
    }
  }
  // At most 9 digits, so the value fits an unsigned long even of 32 bits and stoul cannot throw.
  // Leading zeros are allowed: "007" means 7.
  if (!choice.empty() && choice.size() < 10 &&
      std::all_of(choice.begin(), choice.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const std::size_t number = std::stoul(choice);
    if (number < animationNames_.size()) {
      index = number;
      return Status::Ok();
    }
  }
  std::string known;
  for (std::size_t a = 0; a < animationNames_.size(); ++a) {
    known += (a == 0 ? "" : ", ") + std::to_string(a) + " \"" + animationNames_[a] + "\"";
  }
  return Status::Error(path_ + " has no animation " + choice + " (" +
                       (known.empty() ? std::string("it has none") : "it has " + known) + ")");
}

// index must come from FindAnimation or otherwise be below the number of animations, as it is not
// checked here. The choice and the rate are stored even when the length is then refused.
Status GltfScenePoser::UseAnimation(std::size_t index, std::uint32_t fps, std::uint32_t& frames) {
  frames = 0;
  animation_ = index;
  framesPerSecond_ = fps;
  const double duration = animations_[index].duration;
  // Rounds to the nearest frame, halves upwards: 0.25 s at 30 frames per second is 7.5, which
  // gives 8. The limit is tested while the value is still a double, so a huge duration cannot
  // overflow the cast.
  const double exact = std::floor(duration * fps + 0.5);
  if (exact > kMaxModelFrames) {
    return Status::Error(path_ + ": the animation \"" + animationNames_[index] + "\" lasts " +
                         std::to_string(duration) + " s, more than " +
                         std::to_string(kMaxModelFrames) + " frames at " + std::to_string(fps) +
                         " frames per second");
  }
  frames = static_cast<std::uint32_t>(exact);
  return Status::Ok();
}

// Though const, it writes the scratch members poses_, world_ and placed_, so two calls on one
// poser must not run at the same time.
void GltfScenePoser::PoseFrame(SceneStore& store, float frame) const {
  // Frame 0 is time 0, and at 30 frames per second frame 45 is 1.5 s. Fractions of a frame are
  // kept.
  const double t = static_cast<double>(frame) / framesPerSecond_;
  // Starts afresh from the file's pose, so what the animation does not drive keeps its rest value
  // and nothing carries over from the frame posed before. Frames can therefore be asked for in any
  // order.
  poses_ = RestPoses(document_);
  // An animation_ past the end of the list means that none applies, and the rest pose is shown.
  if (animation_ < animations_.size()) ApplyAnimation(animations_[animation_], t, poses_);
  WorldTransforms(document_, tree_, poses_, world_);
  for (std::size_t i = 0; i < objects_.size() && i < static_cast<std::size_t>(store.objectCount);
       ++i) {
    SceneObject& object = *store.objects[i];
    placed_.resize(objects_[i].positions.size());
    PoseObject(document_, objects_[i], world_, poses_, skins_, placed_.data());
    // Keeps the first such frame met, in the order of the calls; later ones do not replace it.
    if (!nonFiniteFrame_ && !AllFinite(placed_)) nonFiniteFrame_ = frame;
    // Runs over the store's vertices but reads placed_, which is sized from the poser's own
    // object, so the two counts must match as FillStore made them.
    for (std::size_t v = 0; v < object.vertices.size(); ++v) {
      double* morphed = object.vertices[v].morphed;
      for (int c = 0; c < 3; ++c) {
        // A place beyond doubles is kept out of the measure; the load reports it.
        const double value = placed_[v * 3 + static_cast<std::size_t>(c)];
        morphed[c] = std::isfinite(value) ? value : 0.0;
      }
    }
    // Set again at every frame, so a transform or hidden mark put on the object between calls does
    // not last.
    MatrixIdentity(object.transform);
    object.hidden = 0;
  }
}

}  // namespace converter::gltf
