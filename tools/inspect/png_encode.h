#pragma once

#include <cstdint>
#include <vector>

namespace inspect {

// The bytes of a PNG file of width x height pixels with 3 (RGB) or 4 (RGBA) 8-bit
// channels, rows top to bottom; empty when the picture is empty or memory runs
// out. Depends on nothing but the encoder, so that build tools can use it too.
std::vector<std::uint8_t> EncodePng(int width, int height, int channels,
                                    const std::uint8_t* pixels);

}  // namespace inspect
