#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "converter/gltf/gltf_document.h"
#include "converter/gltf/gltf_json.h"

namespace converter::gltf {

// Where one buffer's bytes come from: the uri (a data URI or a file name), or,
// without one, the BIN chunk of a .glb.
struct BufferSource {
  std::optional<std::string> uri;
  std::uint64_t byteLength = 0;
};

// The extensions a file may require: those the reader understands.
bool IsSupportedExtension(const std::string& name);

// Reads the records of root into document (all but the buffers' bytes) and where
// each buffer comes from. Every index is checked against its table, every number
// against its range; an extension the file requires and the reader lacks is
// refused naming it.
common::Status ReadDocumentJson(const Json& root, Document& document,
                                std::vector<BufferSource>& buffers);

}  // namespace converter::gltf
