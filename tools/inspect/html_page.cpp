// Pages assembled from the built-in template: title, scripts, info and data put in
// at their markers.
#include "tools/inspect/html_page.h"

#include <cstdio>
#include <cstring>

#include "common/host_file.h"

using common::AtomicFile;
using common::Status;

namespace inspect {

// The files of tools/inspect/page/, built in by tools/embed-text.cmake.
extern const char kPageHtml[];
// The arrays are declared without a length, so sizeof cannot measure them here and each text comes
// with its size.
extern const std::size_t kPageHtmlSize;
extern const char kWebglJs[];
extern const std::size_t kWebglJsSize;
extern const char kMapPageJs[];
extern const std::size_t kMapPageJsSize;
extern const char kModelPageJs[];
extern const std::size_t kModelPageJsSize;

// Words and floats add whole multiples of 4 bytes, so they keep the alignment that Pad sets up and
// need no padding themselves.
void PageData::U32(std::uint32_t value) {
  const std::size_t at = bytes_.size();
  bytes_.resize(at + 4);
  std::memcpy(bytes_.data() + at, &value, 4);
}

void PageData::F32(float value) {
  F32s(&value, 1);
}

void PageData::F32s(const float* values, std::size_t count) {
  const std::size_t at = bytes_.size();
  bytes_.resize(at + 4 * count);
  // With a count of 0 the pointer may be null, as data() of an empty vector can be.
  if (count > 0) std::memcpy(bytes_.data() + at, values, 4 * count);
}

void PageData::U32s(const std::vector<std::uint32_t>& values) {
  const std::size_t at = bytes_.size();
  bytes_.resize(at + 4 * values.size());
  if (!values.empty()) std::memcpy(bytes_.data() + at, values.data(), 4 * values.size());
}

void PageData::U16s(const std::vector<std::uint16_t>& values) {
  const std::size_t at = bytes_.size();
  bytes_.resize(at + 2 * values.size());
  if (!values.empty()) std::memcpy(bytes_.data() + at, values.data(), 2 * values.size());
  // Three values take 6 bytes and are padded to 8. No length is stored, so a reader must know the
  // count from elsewhere and step over the padding.
  Pad();
}

void PageData::U8s(const std::vector<std::uint8_t>& values) {
  bytes_.insert(bytes_.end(), values.begin(), values.end());
  Pad();
}

void PageData::Pad() {
  while (bytes_.size() % 4 != 0) bytes_.push_back(0);
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Rounds up to whole groups of three, which is the exact final length: 4 bytes give 6 / 3 * 4 =
  // 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t word = (std::uint32_t{bytes[i]} << 16) |
                               (std::uint32_t{bytes[i + 1]} << 8) | std::uint32_t{bytes[i + 2]};
    // The word has only 24 bits, so the top digit needs no mask.
    text += kDigits[word >> 18];
    text += kDigits[(word >> 12) & 63];
    text += kDigits[(word >> 6) & 63];
    text += kDigits[word & 63];
  }
  // One or two bytes remain. Two give three digits and one '=', one gives two digits and two '=';
  // the last character is '=' in both cases.
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const std::uint32_t word =
        (std::uint32_t{bytes[i]} << 16) | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0u);
    text += kDigits[word >> 18];
    text += kDigits[(word >> 12) & 63];
    text += two ? kDigits[(word >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    // Plain char may be signed, and then the bytes of a UTF-8 sequence would be negative and count
    // as control characters. As unsigned values they are 0x80 or more and pass through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

namespace {

// Text for the page's <title> and visible lines: HTML's special characters escaped.
std::string HtmlText(std::string_view text) {
  // The result is built separately in one pass, so the '&' of an entity just written is not
  // escaped again.
  std::string html;
  for (const char c : text) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

// Replaces the first marker of template at or after from by value; returns where
// the value ends, so that a later marker is never looked for inside a value.
std::size_t PutAt(std::string& page, std::size_t from, std::string_view marker,
                  std::string_view value) {
  const std::size_t at = page.find(marker, from);
  // A marker that is not found leaves the page and the search position as they were, so the
  // markers after it can still be filled.
  if (at == std::string::npos) return from;
  page.replace(at, marker.size(), value);
  return at + value.size();
}

}  // namespace

std::string AssemblePage(PageKind kind, std::string_view title, std::string_view info,
                         const PageData& data) {
  const std::string_view script = kind == PageKind::Map
                                      ? std::string_view(kMapPageJs, kMapPageJsSize)
                                      : std::string_view(kModelPageJs, kModelPageJsSize);
  std::string page(kPageHtml, kPageHtmlSize);
  // The markers stand in this order in page.html.
  std::size_t at = PutAt(page, 0, "@TITLE@", HtmlText(title));
  // Unlike the title, info goes in verbatim. Its strings must therefore have been through
  // JsonString, or a '<' in a name could end the block around it.
  at = PutAt(page, at, "@INFO@", info);
  // Base64 text contains neither '<' nor '&', so it needs no escaping.
  at = PutAt(page, at, "@DATA@", Base64(data.bytes()));
  at = PutAt(page, at, "@WEBGL@", std::string_view(kWebglJs, kWebglJsSize));
  PutAt(page, at, "@SCRIPT@", script);
  return page;
}

Status WritePage(const std::string& page, const std::string& systemPath) {
  AtomicFile file(systemPath);
  // A failed Open ends the call before anything is written; otherwise the caller gets the status
  // of Commit.
  if (Status opened = file.Open(); !opened.ok()) return opened;
  file.Write(page.data(), page.size());
  return file.Commit();
}

}  // namespace inspect
