/*
 * Runs one conversion from source file to model file: load a scene, choose its frames, measure it,
 * then save it. Loading first drops the earlier scene, then takes the glTF or the .3ds path, and
 * both check tables and face corners before they settle the frame count. The flags and the poser
 * set on the way reach measuring and saving through Builder(), so those steps need a loaded scene.
 * A load that fails only for lack of frames is flagged, so that a caller can go on with
 * UseStaticScene.
 */
#include "converter/model/conversion.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/game_paths.h"
#include "common/host_file.h"
#include "common/model_kinds.h"
#include "converter/gltf/gltf_file.h"
#include "converter/model/model_file.h"
#include "converter/reader/read_scene.h"

using common::FileSystemPath;
using common::FindModelKind;
using common::GamePaths;
using common::HostPath;
using common::kPieceDeveloperFiles;
using common::kPieceModels;
using common::ModelKind;
using common::PathPieces;
using common::PathText;
using common::Status;

namespace converter {

namespace {

Status CheckFrameCount(std::uint32_t frames) {
  if (frames < 1 || frames > kMaxModelFrames) {
    return Status::Error("a model holds 1 to " + std::to_string(kMaxModelFrames) + " frames, not " +
                         std::to_string(frames));
  }
  return Status::Ok();
}

}  // namespace

std::string ModelFolderPath(const GamePaths& paths, std::uint32_t modelKind) {
  const ModelKind* kind = FindModelKind(modelKind);
  if (kind == nullptr) return std::string();
  return std::string(paths.firstRoot) + PathPieces[kPieceDeveloperFiles] +
         PathPieces[kPieceModels] + kind->folderName;
}

Status DestinationNameOf(const std::string& sourcePath, std::string& name) {
  const std::size_t separator = sourcePath.find_last_of("\\/");
  const std::string fileName =
      separator == std::string::npos ? sourcePath : sourcePath.substr(separator + 1);
  constexpr std::string_view kGltfExtension = ".gltf";
  if (fileName.size() > kGltfExtension.size()) {
    std::string extension = fileName.substr(fileName.size() - kGltfExtension.size());
    // The cast matters because tolower is undefined for negative char values, which bytes above
    // 127 can be. Only this copy is lowered, so "Ship.GLTF" gives the name "Ship" with its case
    // kept.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == kGltfExtension) {
      name = fileName.substr(0, fileName.size() - kGltfExtension.size());
      return Status::Ok();
    }
  }
  if (fileName.size() <= 4) {
    return Status::Error("cannot name the model after " + sourcePath +
                         ": its file name has nothing before the last four characters");
  }
  // Cuts four characters whatever they are: "ship.3ds" and "ship.glb" both give "ship".
  name = fileName.substr(0, fileName.size() - 4);
  return Status::Ok();
}

std::string CannotLoadText(const std::string& sourcePath, const std::string& reason) {
  // A reason that already starts with the path is used alone, so the file is not named twice.
  if (reason.rfind(sourcePath, 0) == 0) return "Cannot load " + reason + ".";
  return "Cannot load " + sourcePath + ": " + reason + ".";
}

Status ApplyNewSize(const float newSize[3], ModelMeasure& measure) {
  static constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    const float size = newSize[axis];
    const bool flat = size == 0.0f && measure.originalSize[axis] == 0.0f;
    // Written as a negated range so that a NaN size is refused too. Zero passes only through flat,
    // when the model has no extent on that axis.
    if (!flat && !(size > 0.0f && size < kLargestNewSize)) {
      return Status::Error(std::string("the new model size ") + kAxisNames[axis] +
                           " is not a size in centimetres above 0 and below 100000");
    }
  }
  // Copied only once all three axes have passed, so an error on Z cannot leave a new X and Y
  // behind.
  for (int axis = 0; axis < 3; ++axis) measure.newSize[axis] = newSize[axis];
  return Status::Ok();
}

std::string FullHostPath(const std::string& systemPath) {
  // The error_code form reports a failed lookup here instead of throwing, and the path is then
  // returned merely in its host form.
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(FileSystemPath(systemPath), error);
  return error ? HostPath(systemPath) : PathText(full);
}

std::uint32_t DefaultFramesToUse(std::uint32_t modelKind, std::uint32_t framesInFile) {
  const ModelKind* kind = FindModelKind(modelKind);
  return kind != nullptr && kind->everyFrame ? framesInFile : 1;
}

Status Conversion::LoadScene(const std::string& sourcePath, std::uint32_t& framesInFile) {
  framesInFile = 0;
  sceneWithoutFrames_ = false;
  staticScene_ = false;
  // This also drops the poser of an earlier glTF scene; otherwise Builder() would hand it to the
  // build of a .3ds scene.
  ReleaseScene();
  // Whatever the read leaves behind belongs to the store from here on and is
  // released by the next load.
  sceneInStore_ = true;
  // Branches before the choices are looked at, since only a .3ds load refuses them.
  if (gltf::IsGltfFile(sourcePath)) return LoadGltfScene(sourcePath, framesInFile);
  if (choices_.animation || choices_.fps) {
    return Status::Error(sourcePath +
                         " is not a glTF file: an animation or a frame rate is chosen for glTF "
                         "files only");
  }
  if (Status read = ReadScene(sourcePath, store_, reader_, console_); !read.ok()) return read;
  if (Status tables = CheckSceneTables(store_); !tables.ok()) {
    return Status::Error(sourcePath + ": " + tables.message());
  }
  // A damaged face is found at the load, not only when a save would write it.
  if (Status corners = CheckFaceCorners(store_); !corners.ok()) {
    return Status::Error(sourcePath + ": " + corners.message());
  }
  // Without a Frames chunk the store still holds an earlier file's frame range.
  if (!reader_.framesRead) {
    // Set only after the tables and corners have passed, so a flagged scene is fit for the static
    // build. The error is still returned, and the caller decides.
    sceneWithoutFrames_ = true;
    return Status::Error(sourcePath + " has no animation frames (it holds no frame range)");
  }
  if (store_.lastFrame == 0) {
    sceneWithoutFrames_ = true;
    return Status::Error(sourcePath + " has no animation frames (its last frame is 0)");
  }
  // A static scene poses no node: only an animated one needs the nodes' tracks.
  if (Status tracks = CheckSceneTracks(store_); !tracks.ok()) return tracks;
  framesInFile = store_.lastFrame;
  return Status::Ok();
}

Status Conversion::LoadGltfScene(const std::string& sourcePath, std::uint32_t& framesInFile) {
  if (Status read = gltf::GltfScenePoser::Read(sourcePath, store_, gltf_); !read.ok()) {
    // Clears sceneInStore_ and any poser, so a refused file leaves nothing for the next steps to
    // use.
    ReleaseScene();
    return read;
  }
  if (Status tables = CheckSceneTables(store_); !tables.ok()) {
    return Status::Error(sourcePath + ": " + tables.message());
  }
  if (Status corners = CheckFaceCorners(store_); !corners.ok()) {
    return Status::Error(sourcePath + ": " + corners.message());
  }
  // Index 0, the file's first animation, stands when no choice is made.
  std::size_t index = 0;
  // Looked up before the test for an empty list, so a choice that is not found fails with
  // FindAnimation's message and does not flag the scene as one without frames.
  if (choices_.animation) {
    if (Status found = gltf_->FindAnimation(*choices_.animation, index); !found.ok()) {
      return found;
    }
  }
  if (gltf_->AnimationNames().empty()) {
    sceneWithoutFrames_ = true;
    return Status::Error(sourcePath + " has no animation frames (it holds no animation)");
  }
  return UseAnimation(index, framesInFile);
}

const std::vector<std::string>& Conversion::AnimationNames() const {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<std::string> kNone;
  return gltf_ ? gltf_->AnimationNames() : kNone;
}

Status Conversion::UseAnimation(std::size_t index, std::uint32_t& framesInFile) {
  // Cleared again here because this also runs on its own after a load, when the flag may still
  // describe the previous animation.
  framesInFile = 0;
  sceneWithoutFrames_ = false;
  if (!gltf_ || index >= gltf_->AnimationNames().size()) {
    return Status::Error("the loaded scene has no animation " + std::to_string(index));
  }
  const std::uint32_t fps = choices_.fps.value_or(gltf::kDefaultFramesPerSecond);
  std::uint32_t frames = 0;
  if (Status used = gltf_->UseAnimation(index, fps, frames); !used.ok()) return used;
  // The count is the last key time times fps, rounded: at 30 frames per second 0.5 s gives 15
  // frames, while 0.01 s gives 0.3 and so none.
  if (frames == 0) {
    sceneWithoutFrames_ = true;
    return Status::Error(gltf_->path() + " has no animation frames (its animation \"" +
                         gltf_->AnimationNames()[index] + "\" lasts less than half a frame at " +
                         std::to_string(fps) + " frames per second)");
  }
  // The store takes the count only on success, which keeps lastFrame at 1 or more for an animation
  // in use.
  store_.lastFrame = frames;
  framesInFile = frames;
  return Status::Ok();
}

std::uint32_t Conversion::UseStaticScene() {
  // Only sets a flag, which Builder() passes on; a builder obtained earlier does not see the
  // change.
  staticScene_ = true;
  return 1;
}

void Conversion::ReleaseScene() {
  // The flag makes a repeated call harmless: the store is released once for each load.
  if (sceneInStore_) store_.Release();
  sceneInStore_ = false;
  gltf_.reset();
}

Status Conversion::MeasureFrames(std::uint32_t framesToUse, ModelMeasure& measure) {
  if (Status frames = CheckFrameCount(framesToUse); !frames.ok()) return frames;
  measure = MeasureModel(Builder(), framesToUse);
  // Tested after measuring because the poser notes such a frame only while it poses. By then
  // measure has been overwritten, so its contents must not be used after this error.
  if (gltf_ && gltf_->NonFiniteFrame()) {
    return Status::Error("frame " + std::to_string(static_cast<long>(*gltf_->NonFiniteFrame())) +
                         " of the animation places vertices beyond every finite coordinate");
  }
  return Status::Ok();
}

Status Conversion::SaveModel(const std::string& kindFolder, const std::string& name,
                             const ModelFileOptions& options, const ModelMeasure& measure,
                             std::string& modelPath) {
  std::string checkedName;
  if (Status named = CheckModelName(name, checkedName); !named.ok()) return named;
  Status written =
      WriteModelFile(Builder(), kindFolder.c_str(), checkedName.c_str(), options, measure);
  if (!written.ok()) return written;
  // Uses the checked name, as the write did, so the path matches the file even where the check
  // altered the name. On an error modelPath keeps its old value.
  modelPath = ModelFilePath(kindFolder, checkedName);
  return Status::Ok();
}

}  // namespace converter
