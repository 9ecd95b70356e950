/*
 * Packs lightmap pages into runs of equal texels and unpacks them again, checking exact run
 * lengths as well as the restored texels. The encoding tests split each word into colour and
 * length so that runs can be compared directly. The decoding tests also feed in hand-made words,
 * since the decoder must refuse lists that the encoder does not produce.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "baker/map/lightmap_page.h"

using namespace baker;

namespace {

struct TexelSpan {
  std::uint32_t colour;
  std::uint32_t length;
  bool operator==(const TexelSpan&) const = default;
};

std::vector<TexelSpan> Runs(const LightmapPage& page) {
  std::vector<TexelSpan> runs;
  for (TexelRun word : EncodeTexelRuns(page)) runs.push_back({word & 0xFFFFFFu, word >> 24});
  return runs;
}

std::vector<std::uint32_t> Expand(const std::vector<TexelSpan>& runs) {
  std::vector<std::uint32_t> texels;
  for (const TexelSpan& run : runs) texels.insert(texels.end(), run.length, run.colour);
  return texels;
}

TEST(TexelRuns, AllZeroPageIs64FullRunsThen127ThenTheLastTexelAlone) {
  auto page = std::make_unique<LightmapPage>();
  // 64 * 254 = 16256 leaves 128 of the 16384 texels. They become 127 and 1, because the page's
  // last texel has a run of its own even when its colour continues.
  std::vector<TexelSpan> expected(64, TexelSpan{0, 254});
  expected.push_back({0, 127});
  expected.push_back({0, 1});
  EXPECT_EQ(Runs(*page), expected);
}

TEST(TexelRuns, FirstRowOfItsOwnColourIsOneRunOf128) {
  auto page = std::make_unique<LightmapPage>();
  for (int i = 0; i < kLightmapPageSide; ++i) page->texels[i] = 0xABCDEF;
  for (int i = kLightmapPageSide; i < kLightmapPageTexels; ++i) page->texels[i] = 0x010203;
  std::vector<TexelSpan> runs = Runs(*page);
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0], (TexelSpan{0xABCDEF, 128}));
  EXPECT_EQ(runs[1], (TexelSpan{0x010203, 254}));
  // The second colour covers 16256 texels, which would fill 64 runs of 254 exactly, yet the last
  // run still holds a single texel.
  EXPECT_EQ(runs.back(), (TexelSpan{0x010203, 1}));
}

TEST(TexelRuns, ExpandToThePageWithLengthsFrom1To254) {
  auto page = std::make_unique<LightmapPage>();
  // Stretches of every length around the limits, and texels that all differ.
  std::uint32_t colour = 1;
  // Colours count up from 1 with each stretch, so the 255-texel stretch has colour 5. The four
  // stretches before it take one run each, which puts its runs at indices 4 and 5.
  int i = 0;
  for (int length : {1, 2, 253, 254, 255, 508, 509, 1000}) {
    for (int k = 0; k < length; ++k) page->texels[i++] = colour;
    ++colour;
  }
  while (i < kLightmapPageTexels) page->texels[i++] = colour++ & 0xFFFFFF;
  std::vector<TexelSpan> runs = Runs(*page);
  std::vector<std::uint32_t> texels = Expand(runs);
  ASSERT_EQ(texels.size(), static_cast<std::size_t>(kLightmapPageTexels));
  EXPECT_TRUE(std::equal(texels.begin(), texels.end(), page->texels));
  for (const TexelSpan& run : runs) {
    EXPECT_GE(run.length, 1u);
    EXPECT_LE(run.length, 254u);
  }
  // 255 texels of one colour need two runs: 254 and 1.
  EXPECT_EQ(runs[4], (TexelSpan{5, 254}));
  EXPECT_EQ(runs[5], (TexelSpan{5, 1}));
}

TEST(TexelRuns, DecodeRestoresTheEncodedPage) {
  auto page = std::make_unique<LightmapPage>();
  for (int i = 0; i < kLightmapPageTexels; ++i) {
    // Stripes of 300 texels are longer than one run can be, so full stripes must be split and
    // joined again.
    page->texels[i] = static_cast<std::uint32_t>((i / 300) * 0x010203) & 0xFFFFFFu;
  }
  page->texels[kLightmapPageTexels - 1] = 0x0000FF;
  const std::vector<TexelRun> runs = EncodeTexelRuns(*page);
  auto decoded = std::make_unique<LightmapPage>();
  ASSERT_TRUE(DecodeTexelRuns(runs.data(), runs.size(), *decoded));
  EXPECT_TRUE(std::equal(page->texels, page->texels + kLightmapPageTexels, decoded->texels));
}

TEST(TexelRuns, DecodeRefusesRunsThatDoNotCoverThePageExactly) {
  auto full = [](std::uint32_t length) { return TexelRun{(length << 24) | 0x123456u}; };
  // 64 * 254 + 128 = 16384. The encoder would end with 127 and 1 instead, so the decoder has to
  // accept other ways of dividing the page.
  std::vector<TexelRun> exact(64, full(254));
  exact.push_back(full(128));
  struct Case {
    const char* what;
    std::vector<TexelRun> runs;
  };
  std::vector<Case> cases = {{"no runs", {}}, {"one texel short", exact}, {"one too many", exact}};
  cases[1].runs.back() = full(127);
  cases[2].runs.push_back(full(1));
  Case empty{"an empty run", exact};
  // The lengths still add up to a full page, so only the zero length can be the reason for
  // refusal.
  empty.runs.insert(empty.runs.begin(), full(0));
  cases.push_back(empty);
  Case tooLong{"a run of 255", exact};
  // 255 + 63 * 254 + 127 is again 16384, which leaves the overlong run as the only fault.
  tooLong.runs[0] = full(255);
  tooLong.runs.back() = full(127);
  cases.push_back(tooLong);

  auto page = std::make_unique<LightmapPage>();
  ASSERT_TRUE(DecodeTexelRuns(exact.data(), exact.size(), *page));
  EXPECT_EQ(page->texels[kLightmapPageTexels - 1], 0x123456u);
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeTexelRuns(c.runs.data(), c.runs.size(), *page)) << c.what;
  }
}

}  // namespace
