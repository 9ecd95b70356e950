/*
 * Assembles the typical chunks of a scene from Chunk's value and child calls. Lists start with a
 * 16-bit element count followed by packed elements, while key tracks have a longer header and a
 * 32-bit count. Since a chunk's own data must precede its sub-chunks, the functions write the data
 * first, and callers can then append children to the returned chunk. Arguments are written as
 * given, without checks on indices or flags.
 */
#include "tools/chunkbuild/scene_chunks.h"

namespace chunkbuild {

Chunk VertexList(const std::vector<Vec3>& vertices) {
  Chunk chunk(id::kVertexList);
  // Three vertices give a body of 2 + 3 * 12 = 38 bytes, or 44 with the header. The count holds
  // just the low 16 bits of the size.
  chunk.u16(static_cast<std::uint16_t>(vertices.size()));
  for (const Vec3& p : vertices) chunk.floats({p.x, p.y, p.z});
  return chunk;
}

Chunk FaceList(const std::vector<Tri>& faces) {
  Chunk chunk(id::kFaceList);
  chunk.u16(static_cast<std::uint16_t>(faces.size()));
  for (const Tri& f : faces) chunk.u16(f.a).u16(f.b).u16(f.c).u16(f.flags);
  return chunk;
}

Chunk MappingList(const std::vector<Uv>& coords) {
  Chunk chunk(id::kMappingList);
  chunk.u16(static_cast<std::uint16_t>(coords.size()));
  for (const Uv& c : coords) chunk.floats({c.u, c.v});
  return chunk;
}

Chunk LocalAxes(Vec3 xAxis, Vec3 yAxis, Vec3 zAxis, Vec3 origin) {
  Chunk chunk(id::kMatrix);
  for (const Vec3& v : {xAxis, yAxis, zAxis, origin}) chunk.floats({v.x, v.y, v.z});
  return chunk;
}

Chunk FaceMaterial(std::string_view material, const std::vector<std::uint16_t>& faces) {
  Chunk chunk(id::kFaceMaterial);
  chunk.str(material).u16(static_cast<std::uint16_t>(faces.size()));
  for (std::uint16_t f : faces) chunk.u16(f);
  return chunk;
}

Chunk ObjectBlock(std::string_view name) {
  return Chunk(id::kObjectBlock).str(name);
}

Chunk MeshObject(std::string_view name, const std::vector<Vec3>& vertices,
                 const std::vector<Tri>& faces) {
  // The name goes in before the mesh because it is the Object Block's own data. child() returns a
  // reference to the temporary, which is copied into the result before the temporary ends.
  return ObjectBlock(name).child(
      Chunk(id::kTriMesh).child(VertexList(vertices)).child(FaceList(faces)));
}

Chunk Material(std::string_view name) {
  return Chunk(id::kMaterial).child(Chunk(id::kMaterialName).str(name));
}

Chunk ColourByte(std::uint16_t container, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return Chunk(container).child(Chunk(id::kRgbByte).u8(r).u8(g).u8(b));
}

Chunk ColourFloat(std::uint16_t container, float r, float g, float b) {
  return Chunk(container).child(Chunk(id::kRgbFloat).floats({r, g, b}));
}

Chunk Percent(std::uint16_t container, std::uint16_t value) {
  return Chunk(container).child(Chunk(id::kWord).u16(value));
}

Chunk MapFile(std::uint16_t container, std::string_view file) {
  return Chunk(container).child(Chunk(id::kMapFilename).str(file));
}

Chunk Frames(std::uint32_t first, std::uint32_t last) {
  return Chunk(id::kFrames).u32(first).u32(last);
}

Chunk NodeName(std::string_view name, std::uint16_t parent, std::uint16_t flags1,
               std::uint16_t flags2) {
  // The parent comes last in the file, after both flag words, although it is the second parameter
  // here.
  return Chunk(id::kNodeName).str(name).u16(flags1).u16(flags2).u16(parent);
}

Chunk Node(std::uint16_t kind, std::string_view name, std::uint16_t parent) {
  return Chunk(kind).child(NodeName(name, parent));
}

Chunk Pivot(float x, float y, float z) {
  return Chunk(id::kPivot).floats({x, y, z});
}

Chunk Track(std::uint16_t trackId, const std::vector<Key>& keys, std::uint16_t trackFlags) {
  Chunk chunk(trackId);
  chunk.u16(trackFlags).u32(0).u32(0).u32(static_cast<std::uint32_t>(keys.size()));
  for (const Key& key : keys) {
    // A key at frame 10 with no spline values and three data floats takes 4 + 2 + 12 = 18 bytes.
    // The spline values are not matched against the flag bits, so the caller must keep the two in
    // step.
    chunk.u32(key.frame).u16(key.splineFlags);
    for (float value : key.splineValues) chunk.f32(value);
    // The track id alone picks the payload: a morph track ignores data, and other tracks ignore
    // target.
    if (trackId == id::kMorphKeys) {
      chunk.str(key.target);
    } else {
      for (float value : key.data) chunk.f32(value);
    }
  }
  return chunk;
}

}  // namespace chunkbuild
