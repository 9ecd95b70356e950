#pragma once

// Self-contained web pages: one HTML file that holds its script and its data, so
// that it opens by double-clicking with no network. The page's HTML and scripts
// are files of tools/inspect/page/, built into the program; the data goes in as
// base64 text of little-endian binary, laid out by a PageData.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace inspect {

// Binary data for a page: 32-bit words and floats, 16-bit and 8-bit arrays, each
// array starting on a multiple of 4 bytes, so that the page views it as a typed
// array in place.
class PageData {
 public:
  void U32(std::uint32_t value);
  void F32(float value);
  void F32s(const float* values, std::size_t count);
  void U32s(const std::vector<std::uint32_t>& values);
  void U16s(const std::vector<std::uint16_t>& values);  // padded to 4 bytes
  void U8s(const std::vector<std::uint8_t>& values);    // padded to 4 bytes
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void Pad();
  std::vector<std::uint8_t> bytes_;
};

std::string Base64(const std::vector<std::uint8_t>& bytes);

// A JSON string literal of UTF-8 text: quotes, backslashes, control characters and
// '<' escaped (so that no "</script>" ends the block that holds it).
std::string JsonString(std::string_view text);

// The page's scripts, built in from tools/inspect/page/.
enum class PageKind { Map, Model };

// The whole page: title as its title, info (a JSON object of names and counts)
// and data for the page's script.
std::string AssemblePage(PageKind kind, std::string_view title, std::string_view info,
                         const PageData& data);

// Writes the page to a system path through a temporary file.
common::Status WritePage(const std::string& page, const std::string& systemPath);

}  // namespace inspect
