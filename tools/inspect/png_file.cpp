// A picture as a PNG file; the bytes go through AtomicFile, so the host file layer
// names and places the file.
#include "common/host_file.h"
#include "tools/inspect/image.h"
#include "tools/inspect/png_encode.h"

using common::AtomicFile;
using common::HostPath;
using common::Status;

namespace inspect {

Status WritePng(const Image& image, const std::string& systemPath) {
  if (image.width <= 0 || image.height <= 0) {
    return Status::Error("cannot write " + HostPath(systemPath) + ": the picture is empty");
  }
  const std::vector<std::uint8_t> bytes =
      EncodePng(image.width, image.height, 3, image.pixels.data());
  if (bytes.empty()) {
    return Status::Error("cannot write " + HostPath(systemPath) + ": out of memory");
  }
  AtomicFile file(systemPath);
  if (Status opened = file.Open(); !opened.ok()) return opened;
  file.Write(bytes.data(), bytes.size());
  return file.Commit();
}

}  // namespace inspect
