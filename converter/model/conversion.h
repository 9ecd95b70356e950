#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/game_paths.h"
#include "common/status.h"
#include "converter/gltf/gltf_scene_poser.h"
#include "converter/model/model_builder.h"
#include "converter/model/model_file.h"
#include "converter/model/model_name.h"
#include "converter/reader/reader_state.h"
#include "converter/reader/scene_store.h"

namespace converter {

// The steps of a conversion: load, measure, size, name and save. The converter
// dialog and karvex-convert both run them, each with its own way of asking the user.

// firstRoot + "\(Developer Files)" + "\Models\" + the kind's folder name, without a
// trailing backslash; empty for a kind outside 1-6.
std::string ModelFolderPath(const common::GamePaths& paths, std::uint32_t modelKind);

// The source file's name after its last separator (backslash or slash) without its
// last four characters (the extension ".3ds"), or without ".gltf" for a glTF
// file of that extension. A name that would be empty is an error.
common::Status DestinationNameOf(const std::string& sourcePath, std::string& name);

// "Cannot load FILE: what is wrong.", as the dialog and karvex-convert report a
// load that gave no scene. The converter's own reasons mostly start with the file.
std::string CannotLoadText(const std::string& sourcePath, const std::string& reason);

// The size step: measure's newSize becomes newSize, each above 0 and below 100 000
// centimetres; an axis without extent may also take 0. Anything else is an error
// naming the axis, and measure is unchanged.
common::Status ApplyNewSize(const float newSize[3], ModelMeasure& measure);

// The full path of a file on this host, from a system path.
std::string FullHostPath(const std::string& systemPath);

// Frames to use right after a load: 1 for the kinds that use one frame (1, 2, 5),
// else every frame of the file.
std::uint32_t DefaultFramesToUse(std::uint32_t modelKind, std::uint32_t framesInFile);

// What a load of a glTF file uses; a .3ds file takes neither choice.
struct SceneChoices {
  std::optional<std::string> animation;  // a name or an index; none: the first
  std::optional<std::uint32_t> fps;      // frames per second; none: 30
};

// The scene of one dialog and its steps: the store and the reader's state it is
// read with, and how the loaded scene is built. The store lives as long as the
// conversion: each load replaces the scene of the one before. The file's content
// picks the reader: a glTF file (binary or JSON) or a .3ds file.
class Conversion {
 public:
  // The reader's and the builder's lines go to console.
  explicit Conversion(common::Console& console) : console_(console) {}
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  // Releases the scene of an earlier load, reads sourcePath into the store and
  // gives the scene's frame count (its lastFrame). A file the reader refuses is an
  // error carrying the reader's console lines, with no scene left. A scene without
  // frames, or one whose tables or tracks do not hold what the build needs, or with
  // a face that uses a vertex its object lacks, is an error; the scene then stays
  // in the store until ReleaseScene or the next load.
  // Running out of memory throws std::bad_alloc.
  common::Status LoadScene(const std::string& sourcePath, std::uint32_t& framesInFile);

  // The choices the next loads use; a load of a .3ds file refuses any.
  void SetSceneChoices(const SceneChoices& choices) { choices_ = choices; }
  const SceneChoices& sceneChoices() const { return choices_; }
  // The animations of the glTF scene loaded last; empty for a .3ds scene.
  const std::vector<std::string>& AnimationNames() const;
  // Uses animation index of the loaded glTF scene instead, as LoadScene's result
  // would have been with it (SceneWithoutFrames included).
  common::Status UseAnimation(std::size_t index, std::uint32_t& framesInFile);

  // Whether the last LoadScene failed only because the scene has no frames (no
  // frame range, or frames 0 to 0): it can then be made a static model.
  bool SceneWithoutFrames() const { return sceneWithoutFrames_; }

  // Makes the loaded scene a static model of one frame: each object's mesh where
  // the file stores it, whatever its keyframer data. Lasts until the next load.
  // Gives the frames in the file, 1.
  std::uint32_t UseStaticScene();

  // Frees the scene in the store, if any: the one place a loaded scene goes.
  void ReleaseScene();

  // Measures framesToUse frames of the loaded scene. Refuses 0 or more than
  // kMaxModelFrames frames.
  common::Status MeasureFrames(std::uint32_t framesToUse, ModelMeasure& measure);

  // Writes the model file of the loaded scene into kindFolder (WriteModelFile),
  // named as CheckModelName makes the name, and gives its path in the system's form.
  common::Status SaveModel(const std::string& kindFolder, const std::string& name,
                           const ModelFileOptions& options, const ModelMeasure& measure,
                           std::string& modelPath);

  const SceneStore& store() const { return store_; }
  SceneStore& store() { return store_; }
  // The builder of the loaded scene.
  ModelBuilder Builder() { return ModelBuilder{store_, console_, staticScene_, gltf_.get()}; }

 private:
  common::Status LoadGltfScene(const std::string& sourcePath, std::uint32_t& framesInFile);

  common::Console& console_;
  SceneStore store_;
  ReaderState reader_;
  // The store holds a read scene, to be released before the next read.
  bool sceneInStore_ = false;
  // The last load read the whole scene, but it has no frames.
  bool sceneWithoutFrames_ = false;
  bool staticScene_ = false;
  SceneChoices choices_;
  // The loaded scene is a glTF scene, posed by it.
  std::unique_ptr<gltf::GltfScenePoser> gltf_;
};

}  // namespace converter
