// Handlers of the object part of a .3ds file: object blocks, their triangle
// meshes, and the light and camera blocks that give an object slot back.

#include <algorithm>
#include <memory>
#include <utility>

#include "converter/math/matrix.h"
#include "converter/reader/chunk_handlers.h"
#include "converter/reader/chunk_walker.h"
#include "converter/reader/reader_state.h"

using common::Status;

namespace converter {

namespace {

constexpr std::uint64_t kVertexBytes = 12;  // x, y, z
constexpr std::uint64_t kFaceBytes = 8;     // three corners and the flags
constexpr std::uint64_t kMappingBytes = 8;  // u, v
constexpr std::uint64_t kCameraBytes = 32;  // position, target, bank, lens

// How many of count records of recordBytes each the chunk really holds: a list
// never takes more memory than its chunk could fill.
std::uint32_t RecordsHeld(const ChunkStream& stream, std::uint64_t chunkEnd, std::uint32_t count,
                          std::uint64_t recordBytes) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(count, stream.BytesHeld(chunkEnd) / recordBytes));
}

}  // namespace

Status ReadObjectBlock(ReaderContext& reader, std::uint64_t chunkEnd) {
  std::int32_t index = 0;
  if (Status next = NextObjectIndex(reader, index); !next.ok()) return next;
  auto object = std::make_unique<SceneObject>();
  ReadName(reader.stream, object->name, kObjectNameSize);
  reader.console.Print("Reading Object Block(%u) %s\n", static_cast<unsigned>(index), object->name);
  AddObject(reader, index, std::move(object));
  return ChunkWalker(reader, chunkEnd);
}

Status ReadVertexList(ReaderContext& reader, std::uint64_t chunkEnd) {
  ChunkStream& stream = reader.stream;
  SceneObject* object = CurrentObject(reader);
  if (object == nullptr) return Status::Ok();
  std::uint16_t count = 0;
  stream.ReadU16(count);
  const std::uint32_t held = RecordsHeld(stream, chunkEnd, count, kVertexBytes);
  if (Status taken = TakeSceneElements(reader, held + 1); !taken.ok()) return taken;
  std::vector<SceneVertex> vertices(held + 1);
  for (std::uint32_t i = 0; i < held; ++i) {
    float p[3] = {};
    stream.Read(p, sizeof p);
    // The store's axes: the file's second and third axes exchanged, once for all.
    vertices[i].local[0] = p[0];
    vertices[i].local[1] = p[2];
    vertices[i].local[2] = p[1];
    std::copy_n(vertices[i].local, 3, vertices[i].stored);
  }
  object->vertexCount = static_cast<std::int32_t>(held);
  object->vertices = std::move(vertices);
  return Status::Ok();
}

Status ReadFaceList(ReaderContext& reader, std::uint64_t chunkEnd) {
  ChunkStream& stream = reader.stream;
  SceneObject* object = CurrentObject(reader);
  if (object == nullptr) return Status::Ok();
  std::uint16_t count = 0;
  stream.ReadU16(count);
  const std::uint32_t held = RecordsHeld(stream, chunkEnd, count, kFaceBytes);
  if (Status taken = TakeSceneElements(reader, held + 1); !taken.ok()) return taken;
  std::vector<SceneFace> faces(held + 1);
  std::vector<std::int16_t> faceMaterials(held + 1);
  for (std::uint32_t i = 0; i < held; ++i) {
    std::uint16_t corner[4] = {};  // first, second, third, flags
    stream.Read(corner, sizeof corner);
    SceneFace& face = faces[i];
    // Reversed corners turn the file's winding around. Indices are kept as the
    // file gives them, also past the vertex count.
    face.corners[0] = corner[2];
    face.corners[1] = corner[1];
    face.corners[2] = corner[0];
    face.corners[3] = 0xFFFF;
    face.cornerCount = 3;
    face.transparency = 100;
    face.textureNumber = -1;
    face.lightmapPage = -1;
    faceMaterials[i] = -1;
  }
  // The sub-chunks follow where the whole list would have ended.
  stream.Skip((static_cast<std::uint64_t>(count) - held) * kFaceBytes);
  object->faceCount = held;
  object->faces = std::move(faces);
  object->faceMaterials = std::move(faceMaterials);
  return ChunkWalker(reader, chunkEnd);
}

Status ReadFaceMaterial(ReaderContext& reader, std::uint64_t) {
  ChunkStream& stream = reader.stream;
  // Faces keep no material: the name and the face numbers are stepped over.
  ReadName(stream, reader.state.nameBuffer, kNameBufferSize);
  std::uint16_t count = 0;
  stream.ReadU16(count);
  stream.Seek(stream.Tell() + 2 * static_cast<std::uint64_t>(count));
  return Status::Ok();
}

Status ReadMappingList(ReaderContext& reader, std::uint64_t chunkEnd) {
  ChunkStream& stream = reader.stream;
  SceneObject* object = CurrentObject(reader);
  if (object == nullptr) return Status::Ok();
  std::uint16_t count = 0;
  stream.ReadU16(count);
  // Coordinates past the object's vertex array (or before any vertex list) are dropped.
  const std::uint32_t held = RecordsHeld(stream, chunkEnd, count, kMappingBytes);
  const std::uint32_t kept =
      std::min<std::uint32_t>(held, static_cast<std::uint32_t>(object->vertices.size()));
  for (std::uint32_t i = 0; i < kept; ++i) {
    stream.ReadFloat(object->vertices[i].u);
    stream.ReadFloat(object->vertices[i].v);
  }
  return Status::Ok();
}

Status ReadLocalAxes(ReaderContext& reader, std::uint64_t) {
  ChunkStream& stream = reader.stream;
  Matrix3x4 m;
  MatrixIdentity(m);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) stream.ReadFloat(m.m[row][column]);
  }
  float origin[3] = {0.0f, 0.0f, 0.0f};
  for (float& value : origin) stream.ReadFloat(value);
  MatrixSwapYZ(m);
  // A zero axis leaves the identity: the vertices are then only moved by the origin.
  if (!MatrixInvertAxes(m, m)) MatrixIdentity(m);

  SceneObject* object = CurrentObject(reader);
  if (object == nullptr) return Status::Ok();
  const std::size_t count = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(object->vertexCount, 0)), object->vertices.size());
  for (std::size_t i = 0; i < count; ++i) {
    double* local = object->vertices[i].local;
    Point3 p = {local[0] - origin[0], local[1] - origin[2], local[2] - origin[1]};
    MatrixTransformPoint(m, p, p);
    local[0] = p.x;
    local[1] = p.y;
    local[2] = p.z;
  }
  return Status::Ok();
}

Status ReadLight(ReaderContext& reader, std::uint64_t chunkEnd) {
  float position[3];
  if (reader.stream.Read(position, sizeof position) != sizeof position) return Status::Ok();
  GiveUpCurrentObject(reader);
  return ChunkWalker(reader, chunkEnd);
}

Status ReadCamera(ReaderContext& reader, std::uint64_t) {
  std::uint8_t camera[kCameraBytes];
  reader.stream.Read(camera, sizeof camera);
  const std::int32_t index = CurrentObjectIndex(reader);
  if (index < 0) return Status::Ok();
  reader.store.objects[static_cast<std::size_t>(index)].reset();
  GiveUpCurrentObject(reader);
  return Status::Ok();
}

}  // namespace converter
