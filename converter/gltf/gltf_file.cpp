/*
 * Turns a glTF file, or the same bytes held in memory, into a Document whose buffers are filled
 * and whose buffer views are known to fit them. Control runs from ReadGltfFile through LoadFile to
 * ReadGltfBytes, which splits a .glb or takes the bytes as JSON, parses the text, has
 * ReadDocumentJson fill the records, and then loads the buffers one by one. A Container carries
 * the JSON text and the optional BIN bytes between these steps. The views are checked last,
 * because their bounds depend on the loaded sizes. Inner messages leave out the file name, and
 * ReadGltfFile puts it in front.
 */
#include "converter/gltf/gltf_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "common/host_file.h"
#include "converter/gltf/gltf_document_json.h"
#include "converter/gltf/gltf_json.h"

using common::HostPath;
using common::OpenFile;
using common::RegularFileSize;
using common::Status;

namespace converter::gltf {

namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kChunkJson = 0x4E4F534A;
constexpr std::uint32_t kChunkBin = 0x004E4942;
// The file header holds the magic, the version and the total length at bytes 0, 4 and 8. A chunk
// header holds the data length at 0 and the type at 4.
constexpr std::size_t kGlbHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 8;

// Puts the first byte lowest, whatever the byte order of the machine: 02 00 00 00 gives 2. The
// caller must make sure that four bytes are there.
std::uint32_t ReadU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

using FileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Reads at most limit bytes of a file; a larger file fails.
Status LoadFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes) {
  // With the error code passed in, a failed lookup does not throw; it counts as no folder, and the
  // open below then decides.
  std::error_code error;
  if (std::filesystem::is_directory(HostPath(path), error)) {
    return Status::Error("is a folder, not a file");
  }
  // The handle closes the file on every return below.
  FileHandle file(OpenFile(path, "rb"), &std::fclose);
  if (!file) return Status::Error("cannot be opened");
  const std::optional<std::int64_t> size = RegularFileSize(file.get());
  if (!size || *size < 0) return Status::Error("cannot be read");
  // The size is tested before the resize, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(*size) > limit) {
    return Status::Error("is larger than " + std::to_string(limit) + " bytes");
  }
  bytes.resize(static_cast<std::size_t>(*size));
  // An empty file skips the read and succeeds with no bytes. A short read fails, so bytes never
  // passes for complete when it is not.
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return Status::Error("cannot be read");
  }
  return Status::Ok();
}

// The two parts of a .glb. For plain JSON text bin stays unset, which differs from a BIN chunk of
// length zero: that one is set but empty.
struct Container {
  std::string json;
  std::optional<std::vector<std::uint8_t>> bin;
};

// Walks the chunks from byte 12 up to the length in the header; bytes after that length are
// ignored. With length 32, a first chunk of 8 data bytes spans 12 to 28, and the 4 bytes left are
// too few for another chunk header, so the file fails.
Status ReadGlb(const std::vector<std::uint8_t>& bytes, Container& container) {
  if (bytes.size() < kGlbHeaderSize) return Status::Error("is a .glb cut short in its header");
  const std::uint32_t version = ReadU32(&bytes[4]);
  const std::uint32_t length = ReadU32(&bytes[8]);
  if (version != 2) {
    return Status::Error("is a .glb of version " + std::to_string(version) + ", not 2 (byte 4)");
  }
  if (length < kGlbHeaderSize || length > bytes.size()) {
    return Status::Error("is a .glb whose length " + std::to_string(length) +
                         " is not within its " + std::to_string(bytes.size()) + " bytes (byte 8)");
  }
  std::size_t offset = kGlbHeaderSize;
  bool first = true;
  while (offset < length) {
    if (length - offset < kChunkHeaderSize) {
      return Status::Error("has a .glb chunk header cut short (byte " + std::to_string(offset) +
                           ")");
    }
    const std::uint32_t chunkLength = ReadU32(&bytes[offset]);
    const std::uint32_t type = ReadU32(&bytes[offset + 4]);
    const std::size_t data = offset + kChunkHeaderSize;
    // The header check above guarantees data <= length, so the subtraction cannot wrap. Adding
    // chunkLength to data before the comparison could wrap where size_t has 32 bits.
    if (chunkLength > length - data) {
      return Status::Error("has a .glb chunk of " + std::to_string(chunkLength) +
                           " bytes that runs past the file's end (byte " + std::to_string(offset) +
                           ")");
    }
    if (first && type != kChunkJson) {
      return Status::Error("is a .glb whose first chunk is not JSON (byte " +
                           std::to_string(offset) + ")");
    }
    // The first chunk is JSON by now. Of the later ones only the first BIN chunk is kept; a second
    // BIN or JSON chunk is passed over like an unknown type.
    if (first) {
      container.json.assign(reinterpret_cast<const char*>(&bytes[data]), chunkLength);
    } else if (type == kChunkBin && !container.bin) {
      container.bin.emplace(bytes.begin() + static_cast<std::ptrdiff_t>(data),
                            bytes.begin() + static_cast<std::ptrdiff_t>(data + chunkLength));
    }
    // Other chunks belong to extensions: skipped.
    first = false;
    offset = data + chunkLength;
  }
  // Reached with first still set when the length is exactly 12, a header with no chunks.
  if (first) return Status::Error("is a .glb without a JSON chunk");
  return Status::Ok();
}

// Fills bytes from one of three places: the BIN chunk, a data URI or a file in folder. Whichever
// it is, the result ends up exactly byteLength long, or the call fails. The path argument is the
// JSON path used in messages, not a file path.
Status LoadBuffer(const BufferSource& source, const std::string& path, const std::string& folder,
                  const Container& container, bool firstBuffer, std::vector<std::uint8_t>& bytes) {
  if (!source.uri) {
    // Only buffer 0 may stand for the BIN chunk; a later buffer without a uri fails even when the
    // chunk exists.
    if (!firstBuffer || !container.bin) {
      return Status::Error(path + " has no uri, and there is no BIN chunk for it");
    }
    bytes = *container.bin;
  } else if (source.uri->rfind("data:", 0) == 0) {
    const std::size_t comma = source.uri->find(',');
    // The marker must end right at the comma. In "data:;base64,AAAA" the comma is at 12 and the
    // marker starts at 5. Testing comma < 7 first keeps comma - 7 from wrapping.
    if (comma == std::string::npos || comma < 7 ||
        source.uri->compare(comma - 7, 7, ";base64") != 0) {
      return Status::Error(path + ".uri is a data URI that is not base64");
    }
    if (!DecodeBase64(source.uri->substr(comma + 1), bytes)) {
      return Status::Error(path + ".uri holds text that is not base64");
    }
  } else {
    std::string fileName;
    if (!RelativeFileOfUri(*source.uri, fileName)) {
      return Status::Error(path + ".uri " + *source.uri +
                           " is not a file name beside the glTF file");
    }
    const std::string filePath = folder.empty() ? fileName : folder + "\\" + fileName;
    if (Status loaded = LoadFile(filePath, kMaxFileBytes, bytes); !loaded.ok()) {
      return Status::Error(path + ": the buffer file " + HostPath(filePath) + " " +
                           loaded.message());
    }
  }
  if (bytes.size() < source.byteLength) {
    return Status::Error(path + " holds " + std::to_string(bytes.size()) +
                         " bytes, fewer than its byteLength " + std::to_string(source.byteLength));
  }
  // A source may hold more than byteLength, as when a BIN chunk is padded: 12 bytes for a
  // byteLength of 10 are cut to 10. View checks then measure against the declared size.
  bytes.resize(static_cast<std::size_t>(source.byteLength));
  return Status::Ok();
}

// Each buffer view lies inside its buffer.
Status CheckBufferViews(const Document& document) {
  for (std::size_t i = 0; i < document.bufferViews.size(); ++i) {
    const BufferView& view = document.bufferViews[i];
    // Relies on ReadDocumentJson having checked view.buffer, and on the buffers being loaded in
    // the order of their JSON array.
    const std::uint64_t size = document.buffers[view.buffer].size();
    // Comparing with what is left after the offset avoids a sum that could wrap. For a buffer of
    // 100 bytes, offset 90 and length 20 fail since 20 > 10. The offset test must come first, or
    // the subtraction itself could wrap.
    if (view.byteOffset > size || view.byteLength > size - view.byteOffset) {
      return Status::Error(
          ElementPath("bufferViews", i) + " (bytes " + std::to_string(view.byteOffset) + " to " +
          std::to_string(view.byteOffset + view.byteLength) +
          ") runs past the end of its buffer of " + std::to_string(size) + " bytes");
    }
  }
  return Status::Ok();
}

// Gives -1 for anything outside the alphabet, white space and '=' included, so padding has to be
// removed before the digits are read.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool LooksLikeGltf(const std::uint8_t* bytes, std::size_t size) {
  if (size >= 4 && ReadU32(bytes) == kGlbMagic) return true;
  std::size_t i = 0;
  // A UTF-8 byte order mark may come before the white space.
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  while (i < size &&
         (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) {
    ++i;
  }
  return i < size && bytes[i] == '{';
}

bool IsGltfFile(const std::string& systemPath) {
  FileHandle file(OpenFile(systemPath, "rb"), &std::fclose);
  if (!file) return false;
  // Only the first 256 bytes are looked at, so the opening brace must lie within them. A shorter
  // file passes on the count really read.
  std::uint8_t head[256];
  const std::size_t read = std::fread(head, 1, sizeof head, file.get());
  return LooksLikeGltf(head, read);
}

// Takes text whose length is a multiple of 4, strips up to two '=' and gathers 6 bits per
// character. On failure bytes may keep what was decoded so far.
bool DecodeBase64(const std::string& text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::size_t length = text.size();
  if (length % 4 != 0) return false;
  std::size_t padding = 0;
  while (padding < 2 && length > 0 && text[length - 1] == '=') --length, ++padding;
  if (length % 4 == 1) return false;
  bytes.reserve(length / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int value = Base64Value(text[i]);
    if (value < 0) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    // At most one byte is complete after each character, and held counts the bits still waiting.
    // "TWE=" gives 19, 22, 4: the second character completes 0x4D and leaves 4 bits, the third
    // completes 0x61 and leaves 2, which are dropped.
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<std::uint8_t>((bits >> held) & 0xFF));
    }
  }
  return true;
}

// Decodes the escapes first and tests the result, so that "%2E%2E/a.bin" is refused just like
// "../a.bin". On failure fileName may hold a partial name.
bool RelativeFileOfUri(const std::string& uri, std::string& fileName) {
  fileName.clear();
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      fileName += uri[i];
      continue;
    }
    if (i + 2 >= uri.size()) return false;
    const int high = HexValue(uri[i + 1]);
    const int low = HexValue(uri[i + 2]);
    if (high < 0 || low < 0) return false;
    fileName += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (fileName.empty() || fileName[0] == '/' || fileName[0] == '\\') return false;
  // A colon starts a scheme ("http:") or names a drive ("C:").
  if (fileName.find(':') != std::string::npos || fileName.find('\0') != std::string::npos) {
    return false;
  }
  // Tests each part between separators on its own: "a/../b" fails at its second part, while "a..b"
  // passes. Without another separator, end becomes the size, and start then moves past it to end
  // the loop.
  std::size_t start = 0;
  while (start <= fileName.size()) {
    const std::size_t end = std::min(fileName.find_first_of("/\\", start), fileName.size());
    if (fileName.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

Status ReadGltfBytes(const std::vector<std::uint8_t>& bytes, const std::string& folder,
                     Document& document) {
  document = Document{};
  Container container;
  // The magic alone decides. Without it all the bytes are taken as JSON, and no BIN chunk exists
  // for a buffer that has no uri.
  if (bytes.size() >= 4 && ReadU32(bytes.data()) == kGlbMagic) {
    KS_TRY(ReadGlb(bytes, container));
  } else {
    container.json.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  if (container.json.size() > kMaxJsonBytes) {
    return Status::Error("holds more than " + std::to_string(kMaxJsonBytes) + " bytes of JSON");
  }
  Json root;
  KS_TRY(ParseJson(container.json, root));
  std::vector<BufferSource> sources;
  KS_TRY(ReadDocumentJson(root, document, sources));
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // The declared lengths are added up before each load, so a total over the limit stops before
    // that buffer is read.
    total += sources[i].byteLength;
    if (total > kMaxFileBytes) {
      return Status::Error("has buffers of more than " + std::to_string(kMaxFileBytes) +
                           " bytes in all");
    }
    document.buffers.emplace_back();
    KS_TRY(LoadBuffer(sources[i], ElementPath("buffers", i), folder, container, i == 0,
                      document.buffers.back()));
  }
  return CheckBufferViews(document);
}

// On failure document is left empty, even if some records or buffers had already been read.
Status ReadGltfFile(const std::string& systemPath, Document& document) {
  std::vector<std::uint8_t> bytes;
  Status status = LoadFile(systemPath, kMaxFileBytes, bytes);
  if (status.ok()) {
    const std::size_t separator = systemPath.find_last_of("\\/");
    // A bare file name gives an empty folder, and LoadBuffer then uses buffer file names as they
    // are. "models\a.gltf" gives "models".
    const std::string folder =
        separator == std::string::npos ? std::string() : systemPath.substr(0, separator);
    status = ReadGltfBytes(bytes, folder, document);
  }
  if (status.ok()) return status;
  document = Document{};
  return Status::Error(systemPath + ": " + status.message());
}

}  // namespace converter::gltf
