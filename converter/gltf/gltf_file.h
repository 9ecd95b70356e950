#pragma once

// The glTF file itself: the .glb container or the JSON text, and the bytes of
// every buffer (the BIN chunk, data URIs, files beside the glTF file).

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "converter/gltf/gltf_document.h"

namespace converter::gltf {

// Whether a file's first bytes make it a glTF file: the "glTF" magic of a .glb, or
// JSON text (an object, after white space). Anything else is for the .3ds reader.
bool LooksLikeGltf(const std::uint8_t* bytes, std::size_t size);
// The same for a file on disk; a file that cannot be read is not one.
bool IsGltfFile(const std::string& systemPath);

// Reads a .glb (by its magic) or a .gltf held in bytes into document; relative
// buffer files are looked up in folder (a system path, empty: the current folder).
// A fault fails with one line: what is wrong, at which JSON path or byte offset.
common::Status ReadGltfBytes(const std::vector<std::uint8_t>& bytes, const std::string& folder,
                             Document& document);

// Reads the glTF file at systemPath into document; the message of a fault starts
// with the path.
common::Status ReadGltfFile(const std::string& systemPath, Document& document);

// The bytes of a base64 text; false for text that is not base64.
bool DecodeBase64(const std::string& text, std::vector<std::uint8_t>& bytes);

// The file name of a relative URI, percent-decoded; false for an absolute path, a
// path that climbs with "..", another scheme or a broken escape.
bool RelativeFileOfUri(const std::string& uri, std::string& fileName);

}  // namespace converter::gltf
