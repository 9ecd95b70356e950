#include "baker/map/lightmap_page.h"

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
    runs.push_back((texel & 0x00FFFFFFu) | (static_cast<std::uint32_t>(length) << 24));
    p += length;
  }
  return runs;
}
