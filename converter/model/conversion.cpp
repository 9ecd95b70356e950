#include "converter/model/conversion.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/game_paths.h"
#include "common/host_file.h"
#include "converter/model/model_file.h"
#include "converter/reader/read_scene.h"
#include "converter/reader/reader_state.h"
#include "converter/reader/scene_store.h"

namespace {

// The store holds a read scene, to be released before the next read.
bool sceneInStore = false;
// The last load read the whole scene, but it has no frames.
bool sceneWithoutFrames = false;

Status CheckFrameCount(std::uint32_t frames) {
  if (frames < 1 || frames > kMaxModelFrames) {
    return Status::Error("a model holds 1 to " + std::to_string(kMaxModelFrames) + " frames, not " +
                         std::to_string(frames));
  }
  return Status::Ok();
}

}  // namespace

std::string ModelFolderPath(std::uint32_t modelKind) {
  const ModelKind* kind = FindModelKind(modelKind);
  if (kind == nullptr) return std::string();
  return std::string(gamePaths.firstRoot) + PathPieces[kPieceDeveloperFiles] +
         PathPieces[kPieceModels] + kind->folderName;
}

Status DestinationNameOf(const std::string& sourcePath, std::string& name) {
  const std::size_t separator = sourcePath.find_last_of("\\/");
  const std::string fileName =
      separator == std::string::npos ? sourcePath : sourcePath.substr(separator + 1);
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

Status LoadScene(const std::string& sourcePath, std::uint32_t& framesInFile) {
  framesInFile = 0;
  sceneWithoutFrames = false;
  modelBuilder.staticScene = false;
  if (sceneInStore) sceneStore.Release();
  // Whatever the read leaves behind, also when it ends the program, belongs to the
  // store from here on and is released by the next load.
  sceneInStore = true;
  ReadScene(sourcePath);
  if (Status tables = CheckSceneTables(); !tables.ok()) {
    return Status::Error(sourcePath + ": " + tables.message());
  }
  // Without a Frames chunk the store still holds an earlier file's frame range.
  if (!readerState.framesRead) {
    sceneWithoutFrames = true;
    return Status::Error(sourcePath + " has no animation frames (it holds no frame range)");
  }
  framesInFile = sceneStore.lastFrame;
  if (framesInFile == 0) {
    sceneWithoutFrames = true;
    return Status::Error(sourcePath + " has no animation frames (its last frame is 0)");
  }
  return Status::Ok();
}

bool SceneWithoutFrames() {
  return sceneWithoutFrames;
}

std::uint32_t UseStaticScene() {
  modelBuilder.staticScene = true;
  return 1;
}

bool SceneInStore() {
  return sceneInStore;
}

std::uint32_t DefaultFramesToUse(std::uint32_t modelKind, std::uint32_t framesInFile) {
  const ModelKind* kind = FindModelKind(modelKind);
  return kind != nullptr && kind->everyFrame ? framesInFile : 1;
}

Status MeasureFrames(std::uint32_t framesToUse, ModelMeasure& measure) {
  if (Status frames = CheckFrameCount(framesToUse); !frames.ok()) return frames;
  if (Status tables = CheckSceneTables(); !tables.ok()) return tables;
  sceneStore.lastFrame = framesToUse;
  measure = MeasureModel(framesToUse);
  return Status::Ok();
}

Status SaveModel(const std::string& kindFolder, const std::string& name, std::uint32_t modelKind,
                 std::uint32_t coverWithBoundingBox, std::uint32_t framesToUse,
                 const ModelMeasure& measure, std::string& modelPath) {
  if (Status tables = CheckSceneTables(); !tables.ok()) return tables;
  Status written = WriteModelFile(kindFolder.c_str(), name.c_str(), modelKind, coverWithBoundingBox,
                                  framesToUse, measure);
  if (!written.ok()) return written;
  modelPath = ModelFilePath(kindFolder, name);
  return Status::Ok();
}
