// MapData's names and the texture colour file. The map file itself is read in
// map_read.cpp and written in map_write.cpp.

#include "baker/map/map_data.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/host_file.h"

using common::HostPath;
using common::OpenFile;
using common::Status;

namespace baker {

namespace {

// Keeps the two file names in fixed 256-byte fields, empties the map ahead of a load, and reads
// and judges the colour table. LoadTextureColours opens the name set beforehand and fills the
// table; CheckTextureColours then holds it against the texture numbers of the lit faces, so it
// needs both the colours and the map in place. A name longer than 255 bytes is cut to fit and
// still ends in a zero byte.
void CopyName(char (&field)[256], const char* text) {
  std::size_t length = std::min<std::size_t>(std::strlen(text), sizeof field - 1);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

}  // namespace

void MapData::SetFileName(const char* path) {
  CopyName(fileName, path);
}

void MapData::SetColourFileName(const char* path) {
  CopyName(colourFileName, path);
}

// The names, the texture colours and loadFailed_ stay as they are, so colours read before Load
// survive it.
void MapData::Clear() {
  areas.clear();
  lights.clear();
  objects.clear();
  pages.clear();
  polygonCount = 0;
  bodyBytes = 0;
  pageCount = 0;
}

Status MapData::LoadTextureColours() {
  std::FILE* file = OpenFile(colourFileName, "rb");
  if (file == nullptr) {
    return Status::Error("cannot open colour file " + HostPath(colourFileName) + ": " +
                         std::strerror(errno));
  }
  // The table holds 300 colours; anything beyond them is not read.
  std::memset(textureColours, 0, sizeof textureColours);
  const std::size_t read = std::fread(textureColours, 1, sizeof textureColours, file);
  // The division drops a colour that is cut short: a colour takes 12 bytes, so a file of 30 bytes
  // counts as 2 colours.
  textureColourCount = static_cast<std::int32_t>(read / sizeof textureColours[0]);
  bool failed = std::ferror(file) != 0;
  // Saved before fclose, which may change errno.
  int readErrno = errno;
  std::fclose(file);
  if (failed) {
    return Status::Error("cannot read colour file " + HostPath(colourFileName) + ": " +
                         std::strerror(readErrno));
  }
  return Status::Ok();
}

Status MapData::CheckTextureColours() {
  std::bitset<kTextureColourCount> used;
  ForEachLitFace([&](PolygonSet&, common::MapFace& face) {
    // Other numbers are baked with a fallback colour and warned about.
    if (face.textureNumber >= 0 && face.textureNumber < kTextureColourCount) {
      used.set(static_cast<std::size_t>(face.textureNumber));
    }
  });
  const std::string file = HostPath(colourFileName);
  // Entries from textureColourCount up were not in the file. With 10 colours, a lit face using
  // texture 12 fails here, while texture 9 passes.
  for (int t = textureColourCount; t < kTextureColourCount; ++t) {
    if (used.test(static_cast<std::size_t>(t))) {
      const std::string held = textureColourCount == 1
                                   ? std::string("1 colour")
                                   : std::to_string(textureColourCount) + " colours";
      return Status::Error("colour file " + file + " holds " + held +
                           ", but the map's lit faces use texture " + std::to_string(t));
    }
  }
  for (int t = 0; t < textureColourCount; ++t) {
    // A bad colour that no lit face uses is let through.
    if (!used.test(static_cast<std::size_t>(t))) continue;
    for (float channel : textureColours[t]) {
      // A NaN is not less than 0, so the isfinite test is what catches it.
      if (!std::isfinite(channel) || channel < 0) {
        return Status::Error("colour file " + file + ": the colour of texture " +
                             std::to_string(t) + " is not a colour (" + std::to_string(channel) +
                             ")");
      }
    }
  }
  return Status::Ok();
}

}  // namespace baker
