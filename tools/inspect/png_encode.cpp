// PNG files through the single-header writer of stb, on every platform alike.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include "tools/inspect/png_encode.h"

#include <stb_image_write.h>

namespace inspect {

namespace {

// Encodes pixels as a PNG in memory. EncodePng passes its vector to the stb writer as the context,
// and AppendBytes adds each run of bytes it is handed to the end of that vector.
void AppendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* first = static_cast<const std::uint8_t*>(data);
  bytes->insert(bytes->end(), first, first + size);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, int channels,
                                    const std::uint8_t* pixels) {
  std::vector<std::uint8_t> bytes;
  if (width <= 0 || height <= 0) return bytes;
  // The last argument is the bytes from one row to the next: rows must lie without gaps, 300 bytes
  // for 100 RGB pixels.
  if (stbi_write_png_to_func(AppendBytes, &bytes, width, height, channels, pixels,
                             width * channels) == 0) {
    // Drops a partial result, so that empty always means failure to the caller.
    bytes.clear();
  }
  return bytes;
}

}  // namespace inspect
