// Handlers of the material part of a .3ds file. The colour and percentage chunks
// occur in many places; they store only where the container entered last (and,
// for the WORD chunk, an open Transparency container) gives them a meaning.

#include <cstring>
#include <string>

#include "converter/reader/chunk_handlers.h"
#include "converter/reader/chunk_ids.h"
#include "converter/reader/chunk_walker.h"
#include "converter/reader/reader_state.h"

using common::Status;

namespace converter {

namespace {

// Copies a NUL-terminated name into a field, cut to fit.
void CopyName(char* field, std::size_t fieldSize, const char* name) {
  // One byte is held back for the terminator: a 20-character name in a 16-byte field keeps 15.
  // fieldSize must be at least 1, or the subtraction wraps around.
  const std::size_t length = strnlen(name, fieldSize - 1);
  std::memcpy(field, name, length);
  field[length] = '\0';
}

}  // namespace

Status ReadMaterialName(ReaderContext& reader, std::uint64_t) {
  ReaderState& state = reader.state;
  SceneStore& store = reader.store;
  ReadName(reader.stream, state.nameBuffer, kNameBufferSize);
  const std::int32_t index = store.materialCount;
  if (!store.ReserveMaterial(index)) {
    return RefuseFile(reader, "more than " + std::to_string(kMaxMaterials) + " materials");
  }
  store.materialCount = index + 1;
  SceneMaterial& material = store.materials[static_cast<std::size_t>(index)];
  CopyName(material.name, kMaterialNameSize, state.nameBuffer);
  reader.console.Print("    Reading Material block: %s\n", material.name);
  return Status::Ok();
}

Status ReadRgbByte(ReaderContext& reader, std::uint64_t) {
  std::uint8_t rgb[3];
  // Read whole before anything is stored, so a short chunk can't leave a half-changed colour.
  if (reader.stream.Read(rgb, sizeof rgb) != sizeof rgb) return Status::Ok();
  if (reader.state.currentContainerId != chunk_id::kDiffuseColor) return Status::Ok();
  SceneMaterial* material = CurrentMaterial(reader);
  if (material == nullptr) return Status::Ok();
  // Components are stored as the file's 0 to 255 values, without scaling.
  for (int i = 0; i < 3; ++i) material->diffuse[i] = rgb[i];
  return Status::Ok();
}

// Takes the three floats from the stream but stores none of them, so a colour given in this form
// leaves the material unchanged.
Status ReadRgbFloat(ReaderContext& reader, std::uint64_t) {
  float rgb[3];
  if (reader.stream.Read(rgb, sizeof rgb) != sizeof rgb) return Status::Ok();
  if (reader.state.currentContainerId == chunk_id::kSpecularColor) {
    // The reader's line for a specular colour, as it has always printed it: kept on
    // purpose.
    reader.console.Write("YEAH!!!!!!!!!!!!!!!!1\n");
  }
  return Status::Ok();
}

Status ReadWord(ReaderContext& reader, std::uint64_t) {
  std::uint16_t value = 0;
  if (!reader.stream.ReadU16(value)) return Status::Ok();
  SceneMaterial* material = CurrentMaterial(reader);
  if (reader.state.transparencyPending != 0 && material != nullptr) {
    if (value != 0) {
      reader.console.Print("          The transparency is: %u%%\n", static_cast<unsigned>(value));
    }
    // Stored as read, with no range check; 0 is stored too, just without a console line.
    material->transparency = value;
  }
  // Cleared even when no material took the value, so one open Transparency container accounts for
  // a single word and a later percentage isn't mistaken for it. A failed read returns earlier and
  // leaves the mark set.
  reader.state.transparencyPending = 0;
  return Status::Ok();
}

Status ReadMapFilename(ReaderContext& reader, std::uint64_t) {
  ReaderState& state = reader.state;
  // The name is read before the container is checked, so the shared buffer is overwritten for
  // other map kinds as well.
  ReadName(reader.stream, state.nameBuffer, kNameBufferSize);
  if (state.currentContainerId != chunk_id::kTextureMap) return Status::Ok();
  SceneMaterial* material = CurrentMaterial(reader);
  if (material == nullptr) return Status::Ok();
  // The field may hold a shortened name, while the console line below prints the buffer's longer
  // one.
  CopyName(material->textureFile, kTextureFileSize, state.nameBuffer);
  reader.console.Print("        which uses %s file\n", state.nameBuffer);
  return Status::Ok();
}

}  // namespace converter
