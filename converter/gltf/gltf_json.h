#pragma once

// The JSON of a glTF file: parsed with nlohmann-json once its nesting is known to
// be shallow, and read member by member, each fault named by its JSON path.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

// Returns the status of expression from the calling function when it failed.
#define KS_TRY(expression)                                        \
  do {                                                            \
    if (::common::Status status_ = (expression); !status_.ok()) { \
      return status_;                                             \
    }                                                             \
  } while (false)

namespace converter::gltf {

using Json = nlohmann::json;

// Parses text into root. Text that is not JSON fails naming the byte offset of
// the fault; nesting deeper than kMaxJsonDepth is refused before any value is
// built (the tree's own routines recurse over its depth).
common::Status ParseJson(const std::string& text, Json& root);

// Members of an object. Each is optional unless the name says otherwise; a
// member of the wrong kind or out of range fails with path + "." + key.
std::string MemberPath(const std::string& path, const char* key);
std::string ElementPath(const std::string& path, std::size_t index);

// The object at path, or an error when value is not one.
common::Status CheckObject(const Json& value, const std::string& path);
// member key as an array (absent: empty).
common::Status GetArray(const Json& object, const char* key, const std::string& path,
                        const Json*& array);
// An index into a table of count entries.
common::Status GetIndex(const Json& object, const char* key, const std::string& path,
                        std::size_t count, std::optional<std::size_t>& index);
common::Status GetRequiredIndex(const Json& object, const char* key, const std::string& path,
                                std::size_t count, std::size_t& index);
// A whole number from 0 to limit.
common::Status GetUnsigned(const Json& object, const char* key, const std::string& path,
                           std::uint64_t limit, std::optional<std::uint64_t>& value);
common::Status GetInteger(const Json& object, const char* key, const std::string& path,
                          std::optional<std::int64_t>& value);
// A finite number.
common::Status GetNumber(const Json& object, const char* key, const std::string& path,
                         std::optional<double>& value);
// An array of finite numbers, of exactly size entries when size is not 0.
common::Status GetNumbers(const Json& object, const char* key, const std::string& path,
                          std::size_t size, std::optional<std::vector<double>>& values);
common::Status GetString(const Json& object, const char* key, const std::string& path,
                         std::optional<std::string>& value);
common::Status GetBool(const Json& object, const char* key, const std::string& path, bool& value);

}  // namespace converter::gltf
