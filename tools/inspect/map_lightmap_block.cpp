// The lightmap block at the end of a baked map file, which MapData::Load leaves
// unread.
#include <cerrno>
#include <cstring>
#include <memory>

#include "common/host_file.h"
#include "tools/inspect/map_inspect.h"

namespace inspect {

namespace {

// At least 65 runs (16384 / 254, rounded up) and their count make up a page.
constexpr std::int64_t kMinimumPageBytes = 4 + 4 * 65;

}  // namespace

// Needs a loaded map, as it relies on fileName and bodyBytes. A file that ends with the map body
// is a success with baked false; baked turns true only after every page has decoded.
Status ReadLightmapBlock(MapData& map, bool& baked) {
  baked = false;
  map.pages.clear();
  map.pageCount = 0;
  const std::string name = map.fileName;
  // Each failure after this point drops the pages decoded so far, so the caller never sees part of
  // a block.
  auto fail = [&](const std::string& why) {
    map.pages.clear();
    map.pageCount = 0;
    return Status::Error("cannot read the lightmap pages of map " + name + ": " + why);
  };

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(name, "rb"), &std::fclose);
  if (!file) return fail(std::strerror(errno));
  const std::optional<std::int64_t> size = RegularFileSize(file.get());
  if (!size) return fail("not a regular file");
  const std::int64_t body = map.bodyBytes;
  std::int64_t left = *size - body;
  if (left < 0) return fail("the file is shorter than its map");
  if (left == 0) return Status::Ok();
  if (!SeekFile(file.get(), body)) {
    return fail(std::strerror(errno));
  }

  auto read = [&](void* data, std::int64_t bytes) {
    // Checking against the bytes left keeps a read from going beyond the size measured at the
    // start, and left shrinks only after a full read.
    if (bytes > left) return false;
    if (std::fread(data, 1, static_cast<std::size_t>(bytes), file.get()) !=
        static_cast<std::size_t>(bytes)) {
      return false;
    }
    left -= bytes;
    return true;
  };

  std::int32_t pageCount = 0;
  if (!read(&pageCount, 4)) return fail("ends early in the page count");
  if (pageCount < 0 || pageCount > kMaxLightmapPages) {
    return fail("page count " + std::to_string(pageCount) + " is not within 0 to " +
                std::to_string(kMaxLightmapPages));
  }
  // Tested before the reserve below, so a false count cannot cause a huge allocation: 10 pages
  // need at least 10 * 264 = 2640 bytes. The product is computed in 64 bits.
  if (pageCount * kMinimumPageBytes > left) {
    return fail("page count " + std::to_string(pageCount) +
                " claims more data than the file holds");
  }
  std::vector<TexelRun> runs;
  map.pages.reserve(static_cast<std::size_t>(pageCount));
  for (std::int32_t p = 0; p < pageCount; ++p) {
    const std::string where = "page " + std::to_string(p);
    std::int32_t runCount = 0;
    if (!read(&runCount, 4)) return fail(where + " ends early in its run count");
    if (runCount < 1 || runCount > kLightmapPageTexels) {
      return fail(where + ": run count " + std::to_string(runCount) + " is not within 1 to " +
                  std::to_string(kLightmapPageTexels));
    }
    // The buffer is shared by all pages and must have its new size before the read fills it
    // directly.
    runs.resize(static_cast<std::size_t>(runCount));
    if (!read(runs.data(), std::int64_t{runCount} * 4)) return fail(where + " ends early");
    // The page joins the map before its runs are decoded; if decoding fails, fail() removes it
    // again.
    LightmapPage& page = map.pages.emplace_back();
    if (!DecodeTexelRuns(runs.data(), runs.size(), page)) {
      return fail(where + ": its runs do not fill the page's " +
                  std::to_string(kLightmapPageTexels) + " texels exactly");
    }
  }
  // The block must end exactly at the end of the file.
  if (left != 0) return fail(std::to_string(left) + " bytes follow the last page");
  map.pageCount = pageCount;
  baked = true;
  return Status::Ok();
}

}  // namespace inspect
