#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/chunkbuild/chunk.h"
#include "tools/chunkbuild/scene_chunks.h"

// The real .3ds samples, read as bytes, and what tests take out of them.

// KS_SAMPLES_DIR names the folder of the samples.
inline std::vector<std::filesystem::path> SampleFiles() {
  std::vector<std::filesystem::path> files;
  const char* dir = std::getenv("KS_SAMPLES_DIR");
  if (dir == nullptr || !std::filesystem::is_directory(dir)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string extension = entry.path().extension().string();
    if (extension == ".3ds" || extension == ".3DS") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline chunkbuild::Bytes SampleBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return chunkbuild::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace sample_chunks {

inline std::uint16_t U16(const chunkbuild::Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline std::uint32_t U32(const chunkbuild::Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(U16(bytes, at) | U16(bytes, at + 2) << 16);
}

// Collects the vertex lists under [start, end), descending into the containers
// that lead to them (Main, Object Mesh, Object Block after its name, Tri-Mesh).
inline void CollectVertices(const chunkbuild::Bytes& bytes, std::size_t start, std::size_t end,
                            std::vector<chunkbuild::Vec3>& out) {
  while (start + 6 <= end) {
    const std::uint16_t id = U16(bytes, start);
    const std::size_t chunkEnd = start + U32(bytes, start + 2);
    std::size_t body = start + 6;
    if (id == chunkbuild::id::kObjectBlock) {
      while (bytes[body] != 0) ++body;
      ++body;
    }
    if (id == chunkbuild::id::kVertexList) {
      const std::uint16_t count = U16(bytes, body);
      for (std::size_t v = 0; v < count; ++v) {
        float p[3];
        std::memcpy(p, bytes.data() + body + 2 + 12 * v, sizeof p);
        out.push_back({p[0], p[1], p[2]});
      }
    } else if (id == chunkbuild::id::kMain || id == chunkbuild::id::kObjectMesh ||
               id == chunkbuild::id::kObjectBlock || id == chunkbuild::id::kTriMesh) {
      CollectVertices(bytes, body, chunkEnd, out);
    }
    start = chunkEnd;
  }
}

}  // namespace sample_chunks

// Every vertex of the file's vertex lists in file order, as the file stores it.
inline std::vector<chunkbuild::Vec3> StoredVertices(const chunkbuild::Bytes& file) {
  std::vector<chunkbuild::Vec3> vertices;
  sample_chunks::CollectVertices(file, 0, file.size(), vertices);
  return vertices;
}

// The file with the Main chunk's keyframer data left out: a scene without animation.
inline chunkbuild::Bytes WithoutKeyframer(const chunkbuild::Bytes& file) {
  using sample_chunks::U32;
  chunkbuild::Bytes kept(file.begin(), file.begin() + 6);
  const std::size_t end = U32(file, 2);
  for (std::size_t at = 6; at + 6 <= end;) {
    const std::size_t length = U32(file, at + 2);
    if (sample_chunks::U16(file, at) != chunkbuild::id::kKeyframer) {
      kept.insert(kept.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                  file.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    at += length;
  }
  const auto size = static_cast<std::uint32_t>(kept.size());
  for (int i = 0; i < 4; ++i) kept[2 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return kept;
}
