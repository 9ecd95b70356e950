// Lightmap pages as pictures, one pixel per texel.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/host_file.h"
#include "tools/inspect/map_inspect.h"

using common::FileSystemPath;
using common::HostPath;
using common::Status;

using baker::kLightmapPageSide;
using baker::LightmapPage;
using baker::MapData;

namespace inspect {

std::string PageFileName(std::int32_t page) {
  char name[32];
  // Three digits are a minimum, not a limit: page 7 gives "page-007.png" and page 1000 gives
  // "page-1000.png".
  std::snprintf(name, sizeof name, "page-%03d.png", page);
  return name;
}

Image PageImage(const LightmapPage& page) {
  Image image(kLightmapPageSide, kLightmapPageSide, {});
  for (int y = 0; y < kLightmapPageSide; ++y) {
    for (int x = 0; x < kLightmapPageSide; ++x) {
      // Texels are stored row by row, with red in the lowest byte, then green, then blue; the
      // casts cut off the higher bits.
      const std::uint32_t texel = page.texels[y * kLightmapPageSide + x];
      image.Set(x, y,
                {static_cast<std::uint8_t>(texel & 0xFF), static_cast<std::uint8_t>(texel >> 8),
                 static_cast<std::uint8_t>(texel >> 16)});
    }
  }
  return image;
}

Status WritePageImages(const MapData& map, const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(FileSystemPath(folder), error);
  // A folder that already exists sets no error, so a second run writes into the same place.
  if (error) return Status::Error("cannot make " + HostPath(folder) + ": " + error.message());
  for (std::int32_t p = 0; p < map.pageCount; ++p) {
    const Status written =
        WritePng(PageImage(map.pages[static_cast<std::size_t>(p)]), folder + "/" + PageFileName(p));
    // Stops at the first page that fails; pages written before it stay in the folder.
    if (!written.ok()) return written;
  }
  return Status::Ok();
}

}  // namespace inspect
