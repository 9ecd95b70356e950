#include "converter/model/conversion.h"

#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/game_paths.h"
#include "common/host_file.h"
#include "converter/gltf/gltf_file.h"
#include "converter/model/model_file.h"
#include "converter/reader/read_scene.h"

using common::FileSystemPath;
using common::GamePaths;
using common::HostPath;
using common::kPieceDeveloperFiles;
using common::kPieceModels;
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
  name = fileName.substr(0, fileName.size() - 4);
  return Status::Ok();
}

Status CheckModelName(const std::string& name) {
  if (name.empty()) return Status::Error("the model has no name");
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      return Status::Error("the model name " + name + " holds a control character");
    }
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      return Status::Error("the model name " + name + " holds " + std::string(1, c) +
                           ", which a file name cannot hold");
    }
  }
  return Status::Ok();
}

std::string FullHostPath(const std::string& systemPath) {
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
  ReleaseScene();
  // Whatever the read leaves behind belongs to the store from here on and is
  // released by the next load.
  sceneInStore_ = true;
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
  // Without a Frames chunk the store still holds an earlier file's frame range.
  if (!reader_.framesRead) {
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
    ReleaseScene();
    return read;
  }
  if (Status tables = CheckSceneTables(store_); !tables.ok()) {
    return Status::Error(sourcePath + ": " + tables.message());
  }
  std::size_t index = 0;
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
  static const std::vector<std::string> kNone;
  return gltf_ ? gltf_->AnimationNames() : kNone;
}

Status Conversion::UseAnimation(std::size_t index, std::uint32_t& framesInFile) {
  framesInFile = 0;
  sceneWithoutFrames_ = false;
  if (!gltf_ || index >= gltf_->AnimationNames().size()) {
    return Status::Error("the loaded scene has no animation " + std::to_string(index));
  }
  const std::uint32_t fps = choices_.fps.value_or(gltf::kDefaultFramesPerSecond);
  std::uint32_t frames = 0;
  if (Status used = gltf_->UseAnimation(index, fps, frames); !used.ok()) return used;
  if (frames == 0) {
    sceneWithoutFrames_ = true;
    return Status::Error(gltf_->path() + " has no animation frames (its animation \"" +
                         gltf_->AnimationNames()[index] + "\" lasts less than half a frame at " +
                         std::to_string(fps) + " frames per second)");
  }
  store_.lastFrame = frames;
  framesInFile = frames;
  return Status::Ok();
}

std::uint32_t Conversion::UseStaticScene() {
  staticScene_ = true;
  return 1;
}

void Conversion::ReleaseScene() {
  if (sceneInStore_) store_.Release();
  sceneInStore_ = false;
  gltf_.reset();
}

Status Conversion::MeasureFrames(std::uint32_t framesToUse, ModelMeasure& measure) {
  if (Status frames = CheckFrameCount(framesToUse); !frames.ok()) return frames;
  measure = MeasureModel(Builder(), framesToUse);
  if (gltf_ && gltf_->NonFiniteFrame()) {
    return Status::Error("frame " + std::to_string(static_cast<long>(*gltf_->NonFiniteFrame())) +
                         " of the animation places vertices beyond every finite coordinate");
  }
  return Status::Ok();
}

Status Conversion::SaveModel(const std::string& kindFolder, const std::string& name,
                             std::uint32_t modelKind, std::uint32_t coverWithBoundingBox,
                             std::uint32_t framesToUse, const ModelMeasure& measure,
                             std::string& modelPath) {
  Status written = WriteModelFile(Builder(), kindFolder.c_str(), name.c_str(), modelKind,
                                  coverWithBoundingBox, framesToUse, measure);
  if (!written.ok()) return written;
  modelPath = ModelFilePath(kindFolder, name);
  return Status::Ok();
}

}  // namespace converter
