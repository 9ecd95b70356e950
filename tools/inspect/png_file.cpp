// PNG files through the single-header writer of stb, on every platform alike; the
// bytes go through AtomicFile, so the host file layer names and places the file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "common/host_file.h"
#include "tools/inspect/image.h"

using common::AtomicFile;
using common::HostPath;
using common::Status;

namespace inspect {

namespace {

void WriteToFile(void* context, void* data, int size) {
  static_cast<AtomicFile*>(context)->Write(data, static_cast<std::size_t>(size));
}

}  // namespace

Status WritePng(const Image& image, const std::string& systemPath) {
  if (image.width <= 0 || image.height <= 0) {
    return Status::Error("cannot write " + HostPath(systemPath) + ": the picture is empty");
  }
  AtomicFile file(systemPath);
  if (Status opened = file.Open(); !opened.ok()) return opened;
  const int rowBytes = image.width * 3;
  if (stbi_write_png_to_func(WriteToFile, &file, image.width, image.height, 3, image.pixels.data(),
                             rowBytes) == 0) {
    return Status::Error("cannot write " + HostPath(systemPath) + ": out of memory");
  }
  return file.Commit();
}

}  // namespace inspect
