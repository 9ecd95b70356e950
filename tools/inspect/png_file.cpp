// PNG files through libpng's simplified writing interface.
#include <png.h>

#include "common/host_file.h"
#include "tools/inspect/image.h"

namespace inspect {

Status WritePng(const Image& image, const std::string& systemPath) {
  if (image.width <= 0 || image.height <= 0) {
    return Status::Error("cannot write " + HostPath(systemPath) + ": the picture is empty");
  }
  AtomicFile file(systemPath);
  if (Status opened = file.Open(); !opened.ok()) return opened;

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const bool written =
      png_image_write_to_stdio(&png, file.stream(), 0, image.pixels.data(), 0, nullptr) != 0;
  const std::string why = png.message;
  png_image_free(&png);
  if (!written) return Status::Error("cannot write " + HostPath(systemPath) + ": " + why);
  return file.Commit();
}

}  // namespace inspect
