#pragma once

// Reads model files back in tests: the header, then each frame block's faces and
// vertices, checking that the blocks fill the file exactly.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/engine_records.h"
#include "converter/model/model_file.h"

using namespace converter;

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return Bytes();
  Bytes bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

struct FrameBlock {
  ModelFrame counts;
  std::vector<common::ModelFace> faces;
  std::vector<common::ModelVertex> vertices;
};

struct ParsedModel {
  bool complete = false;  // the header and the blocks fill the file exactly
  ModelFileHeader header{};
  std::vector<FrameBlock> blocks;
};

inline ParsedModel ParseModel(const Bytes& bytes) {
  ParsedModel model;
  std::size_t at = 0;
  auto take = [&](void* out, std::size_t size) {
    if (bytes.size() - at < size) return false;
    std::memcpy(out, bytes.data() + at, size);
    at += size;
    return true;
  };
  if (!take(&model.header, sizeof model.header)) return model;
  for (std::uint32_t f = 0; f < model.header.frameCount; ++f) {
    FrameBlock block;
    if (!take(&block.counts, sizeof block.counts)) return model;
    if (block.counts.faceCount > bytes.size() || block.counts.vertexCount > bytes.size()) {
      return model;
    }
    block.faces.resize(block.counts.faceCount);
    block.vertices.resize(block.counts.vertexCount);
    if (!take(block.faces.data(), block.faces.size() * sizeof(common::ModelFace)) ||
        !take(block.vertices.data(), block.vertices.size() * sizeof(common::ModelVertex))) {
      return model;
    }
    model.blocks.push_back(std::move(block));
  }
  model.complete = at == bytes.size();
  return model;
}

// True when every byte of [from, to) of the file is zero.
inline bool ZeroBytes(const Bytes& bytes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < bytes.size(); ++i) {
    if (bytes[i] != 0) return false;
  }
  return to <= bytes.size();
}

// Every reserved range of the 456-byte header.
inline bool HeaderReservedBytesZero(const Bytes& bytes) {
  return ZeroBytes(bytes, 68, 72) && ZeroBytes(bytes, 84, 124) && ZeroBytes(bytes, 160, 420) &&
         ZeroBytes(bytes, 428, 448) && ZeroBytes(bytes, 452, 456);
}

// A fresh directory, removed with everything in it at the end of its scope.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path folder =
          std::filesystem::temp_directory_path() / ("ks-model-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(folder, error)) path_ = folder.string();
    }
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The names in a directory.
inline std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}
