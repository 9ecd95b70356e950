// Handlers of the material part of a .3ds file. The colour and percentage chunks
// occur in many places; they store only where the container entered last (and,
// for the WORD chunk, an open Transparency container) gives them a meaning.

#include <cstdio>
#include <cstring>
#include <string>

#include "converter/reader/chunk_handlers.h"
#include "converter/reader/chunk_ids.h"
#include "converter/reader/chunk_walker.h"
#include "converter/reader/reader_state.h"

namespace {

// Copies a NUL-terminated name into a field, cut to fit.
void CopyName(char* field, std::size_t fieldSize, const char* name) {
  const std::size_t length = strnlen(name, fieldSize - 1);
  std::memcpy(field, name, length);
  field[length] = '\0';
}

}  // namespace

void ReadMaterialName(ChunkStream& stream, std::uint64_t) {
  ReadName(stream, readerState.nameBuffer, kNameBufferSize);
  const std::int32_t index = sceneStore.materialCount + 1;
  if (!sceneStore.ReserveMaterial(index)) {
    RefuseFile("more than " + std::to_string(kMaxMaterials) + " materials");
  }
  sceneStore.materialCount = index;
  SceneMaterial& material = sceneStore.materials[static_cast<std::size_t>(index)];
  CopyName(material.name, kMaterialNameSize, readerState.nameBuffer);
  std::printf("    Reading Material block: %s\n", material.name);
}

void ReadRgbByte(ChunkStream& stream, std::uint64_t) {
  std::uint8_t rgb[3];
  if (stream.Read(rgb, sizeof rgb) != sizeof rgb) return;
  if (readerState.currentContainerId != chunk_id::kDiffuseColor) return;
  SceneMaterial* material = CurrentMaterial();
  if (material == nullptr) return;
  for (int i = 0; i < 3; ++i) material->diffuse[i] = rgb[i];
}

void ReadRgbFloat(ChunkStream& stream, std::uint64_t) {
  float rgb[3];
  if (stream.Read(rgb, sizeof rgb) != sizeof rgb) return;
  if (readerState.currentContainerId == chunk_id::kSpecularColor)
    std::printf("YEAH!!!!!!!!!!!!!!!!1\n");
}

void ReadWord(ChunkStream& stream, std::uint64_t) {
  std::uint16_t value = 0;
  if (!stream.ReadU16(value)) return;
  SceneMaterial* material = CurrentMaterial();
  if (readerState.transparencyPending != 0 && material != nullptr) {
    if (value != 0) {
      std::printf("          The transparency is: %u%%\n", static_cast<unsigned>(value));
    }
    material->transparency = value;
  }
  readerState.transparencyPending = 0;
}

void ReadMapFilename(ChunkStream& stream, std::uint64_t) {
  ReadName(stream, readerState.nameBuffer, kNameBufferSize);
  if (readerState.currentContainerId != chunk_id::kTextureMap) return;
  SceneMaterial* material = CurrentMaterial();
  if (material == nullptr) return;
  CopyName(material->textureFile, kTextureFileSize, readerState.nameBuffer);
  std::printf("        which uses %s file\n", readerState.nameBuffer);
}
