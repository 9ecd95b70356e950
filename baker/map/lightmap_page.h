#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace baker {

constexpr int kLightmapPageSide = 128;
constexpr int kLightmapPageTexels = kLightmapPageSide * kLightmapPageSide;
constexpr int kMaxTexelRunLength = 254;

// 128 x 128 texels, row-major; red in bits 0-7, green 8-15, blue 16-23.
struct LightmapPage {
  std::uint32_t texels[kLightmapPageTexels] = {};
};

// A TexelRun word: colour in bits 0-23, run length (1-254) in bits 24-31.
using TexelRun = std::uint32_t;

// Run-length words of one page, as the map file stores them. The last texel of a
// page always forms a run of its own.
std::vector<TexelRun> EncodeTexelRuns(const LightmapPage& page);

// Expands the run words of one page into page. Fails, leaving page unspecified,
// when a run is empty or longer than kMaxTexelRunLength, or when the runs do not
// cover exactly the page's 16384 texels.
bool DecodeTexelRuns(const TexelRun* runs, std::size_t runCount, LightmapPage& page);

}  // namespace baker
