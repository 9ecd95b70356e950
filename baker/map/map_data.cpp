// MapData's names and the texture colour file. The map file itself is read in
// map_read.cpp and written in map_write.cpp.

#include "baker/map/map_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/host_file.h"

using common::HostPath;
using common::OpenFile;
using common::Status;

namespace baker {

namespace {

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
  std::fread(textureColours, 1, sizeof textureColours, file);
  bool failed = std::ferror(file) != 0;
  int readErrno = errno;
  std::fclose(file);
  if (failed) {
    return Status::Error("cannot read colour file " + HostPath(colourFileName) + ": " +
                         std::strerror(readErrno));
  }
  return Status::Ok();
}

}  // namespace baker
