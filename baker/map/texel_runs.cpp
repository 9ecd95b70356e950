/*
 * Packs a page's texels into runs of equal neighbours and expands such runs again, rejecting any
 * that do not fill the page exactly.
 */
#include "baker/map/lightmap_page.h"

namespace baker {

std::vector<TexelRun> EncodeTexelRuns(const LightmapPage& page) {
  std::vector<TexelRun> runs;
  int p = 0;
  while (p < kLightmapPageTexels) {
    std::uint32_t texel = page.texels[p];
    int length = 1;
    // The last texel never joins a run: it always stands alone.
    while (p + length < kLightmapPageTexels - 1 && page.texels[p + length] == texel &&
           length < kMaxTexelRunLength) {
      ++length;
    }
    // Bits 24-31 of the texel give way to the length: five texels of 0x000000FF become 0x050000FF.
    runs.push_back((texel & 0x00FFFFFFu) | (static_cast<std::uint32_t>(length) << 24));
    p += length;
  }
  return runs;
}

bool DecodeTexelRuns(const TexelRun* runs, std::size_t runCount, LightmapPage& page) {
  std::size_t p = 0;
  for (std::size_t r = 0; r < runCount; ++r) {
    const std::size_t length = runs[r] >> 24;
    // p never exceeds the page size, so the subtraction cannot wrap, and a run that passes stays
    // inside the page.
    if (length == 0 || length > kMaxTexelRunLength || length > kLightmapPageTexels - p) {
      return false;
    }
    const std::uint32_t colour = runs[r] & 0x00FFFFFFu;
    for (std::size_t i = 0; i < length; ++i) page.texels[p + i] = colour;
    p += length;
  }
  return p == kLightmapPageTexels;
}

}  // namespace baker
