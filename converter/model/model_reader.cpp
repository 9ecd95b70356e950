/*
 * Loads a model file into memory block by block and refuses it at the first thing that does not
 * fit. ReadModelFile opens the file and wraps it in one BoundedReader, whose count of bytes left
 * bounds the sizes that later steps accept. ReadModel then takes the header and the frames in file
 * order, each starting where the last one ended. Failures travel up as a Status that gains the
 * file's path only at the top. ModelName works on a header alone.
 */
#include "converter/model/model_reader.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "common/bounded_reader.h"
#include "common/host_file.h"

using common::BoundedReader;
using common::FindModelKind;
using common::HostPath;
using common::ModelFace;
using common::ModelVertex;
using common::OpenFile;
using common::RegularFileSize;
using common::Status;

namespace converter {

namespace {

// Each step returns why the model cannot be read, without the file's name, which
// ReadModelFile adds.

// Reads what, or fails saying where the file ran out.
Status Read(BoundedReader& reader, void* data, std::int64_t bytes, const std::string& what) {
  if (!reader.Read(data, bytes)) {
    return Status::Error("ends early in " + what + ": " + reader.Shortfall(bytes));
  }
  return Status::Ok();
}

Status ReadHeader(BoundedReader& reader, ModelFileHeader& header) {
  // The file's bytes are copied straight into the struct, so its layout is the file format: a
  // field moved or resized changes how existing files are read.
  if (Status read = Read(reader, &header, sizeof header, "the header"); !read.ok()) return read;
  if (FindModelKind(header.modelKind) == nullptr) {
    return Status::Error("model kind " + std::to_string(header.modelKind) +
                         " is not one of 1 to 6");
  }
  if (header.frameCount == 0) return Status::Error("the model holds no frames");
  if (header.frameCount > kMaxModelFrames) {
    return Status::Error("frame count " + std::to_string(header.frameCount) +
                         " exceeds the limit of " + std::to_string(kMaxModelFrames));
  }
  // Each frame block needs at least its 8-byte counts.
  if (std::int64_t{header.frameCount} * std::int64_t{sizeof(ModelFrame)} > reader.left()) {
    return Status::Error("frame count " + std::to_string(header.frameCount) +
                         " claims more data than the file holds");
  }
  return Status::Ok();
}

Status CheckFrame(const std::string& where, const ModelFrameBlock& block) {
  for (std::size_t f = 0; f < block.faces.size(); ++f) {
    const ModelFace& face = block.faces[f];
    if (face.cornerCount != 3 && face.cornerCount != 4) {
      return Status::Error(where + ", face " + std::to_string(f) + ": corner count " +
                           std::to_string(face.cornerCount) + " is not 3 or 4");
    }
    // The count test above keeps this loop within four corners. A triangle's fourth corner is not
    // looked at, and in a frame without vertices the first face fails, as even index 0 is out of
    // range.
    for (int c = 0; c < face.cornerCount; ++c) {
      if (face.corners[c] >= block.vertices.size()) {
        return Status::Error(where + ", face " + std::to_string(f) + " uses vertex " +
                             std::to_string(face.corners[c]) + " of " +
                             std::to_string(block.vertices.size()));
      }
    }
  }
  for (std::size_t v = 0; v < block.vertices.size(); ++v) {
    const float* p = block.vertices[v].position;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
      return Status::Error(where + ", vertex " + std::to_string(v) +
                           ": its position is not finite");
    }
  }
  return Status::Ok();
}

Status ReadFrame(BoundedReader& reader, std::uint32_t index, ModelFrameBlock& block) {
  const std::string where = "frame " + std::to_string(index);
  ModelFrame counts{};
  if (Status read = Read(reader, &counts, sizeof counts, where + "'s counts"); !read.ok()) {
    return read;
  }
  if (counts.vertexCount > kMaxFrameVertices) {
    return Status::Error(where + ": vertex count " + std::to_string(counts.vertexCount) +
                         " exceeds the limit of " + std::to_string(kMaxFrameVertices));
  }
  if (counts.faceCount > kMaxFrameFaces) {
    return Status::Error(where + ": face count " + std::to_string(counts.faceCount) +
                         " exceeds the limit of " + std::to_string(kMaxFrameFaces));
  }
  // Both lists are weighed together, since each could fit in the bytes left while the two do not:
  // with 1000 bytes left, 600 of faces and 600 of vertices are refused. The sums are 64-bit, which
  // counts within the limits above cannot overflow.
  const std::int64_t faceBytes = std::int64_t{counts.faceCount} * std::int64_t{sizeof(ModelFace)};
  const std::int64_t vertexBytes =
      std::int64_t{counts.vertexCount} * std::int64_t{sizeof(ModelVertex)};
  if (faceBytes + vertexBytes > reader.left()) {
    return Status::Error(where + ": " + std::to_string(counts.faceCount) + " faces and " +
                         std::to_string(counts.vertexCount) +
                         " vertices claim more data than the file holds");
  }
  // Sized first because the records are read straight into the vectors' memory. The file stores
  // faces before the vertices they refer to, so CheckFrame has to wait until both lists are in.
  block.faces.resize(counts.faceCount);
  block.vertices.resize(counts.vertexCount);
  Status status = Read(reader, block.faces.data(), faceBytes, where + "'s faces");
  if (status.ok()) status = Read(reader, block.vertices.data(), vertexBytes, where + "'s vertices");
  if (status.ok()) status = CheckFrame(where, block);
  return status;
}

Status ReadModel(BoundedReader& reader, ModelFileData& model) {
  if (Status read = ReadHeader(reader, model.header); !read.ok()) return read;
  // ReadHeader has already held frameCount to its limit and to the file's length, so a damaged
  // count cannot make this resize run away.
  model.frames.resize(model.header.frameCount);
  for (std::uint32_t f = 0; f < model.header.frameCount; ++f) {
    if (Status read = ReadFrame(reader, f, model.frames[f]); !read.ok()) return read;
  }
  if (reader.left() != 0) {
    return Status::Error(std::to_string(reader.left()) + " bytes follow the last frame");
  }
  return Status::Ok();
}

}  // namespace

Status ReadModelFile(const std::string& systemPath, ModelFileData& model) {
  // Emptied before the first possible failure, so that a caller's earlier model does not outlive a
  // file that will not open.
  model = ModelFileData{};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(systemPath, "rb"), &std::fclose);
  if (!file) {
    return Status::Error("cannot open model " + HostPath(systemPath) + ": " + std::strerror(errno));
  }
  // The later checks are bounded by this size, so the file has to be of a kind that has one, which
  // a pipe does not.
  const std::optional<std::int64_t> size = RegularFileSize(file.get());
  if (!size) {
    return Status::Error("cannot read model " + HostPath(systemPath) + ": not a regular file");
  }
  BoundedReader reader(file.get(), 0, *size);
  if (Status read = ReadModel(reader, model); !read.ok()) {
    model = ModelFileData{};
    return Status::Error("cannot read model " + HostPath(systemPath) + ": " + read.message());
  }
  return Status::Ok();
}

std::string ModelName(const ModelFileHeader& header) {
  std::string name;
  // Ends with the array when the field has no NUL. One '?' stands for one byte, so a two-byte
  // UTF-8 letter gives two.
  for (char c : header.name) {
    if (c == '\0') break;
    const auto byte = static_cast<unsigned char>(c);
    name += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return name;
}

}  // namespace converter
