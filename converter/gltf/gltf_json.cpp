/*
 * Parses JSON text in two passes and reads typed members out of the resulting tree. ParseJson lets
 * a ShapeCheck walk the text first and builds the tree only if that finds no fault. The getters
 * then share one contract: a missing member is no error, while a member of the wrong type or out
 * of range fails with its JSON path. For a missing member the optional results are reset, GetArray
 * gives an empty array, GetBool leaves its value alone, and GetRequiredIndex alone fails. Callers
 * build the paths by nesting MemberPath and ElementPath.
 */
#include "converter/gltf/gltf_json.h"

#include <cmath>

#include "converter/gltf/gltf_document.h"

using common::Status;

namespace converter::gltf {

namespace {

// A first pass over the text that builds nothing: it finds the fault of text that
// is not JSON, and stops at the first value nested too deep, so that the tree is
// only built from text its routines can walk.
class ShapeCheck final : public nlohmann::json_sax<Json> {
 public:
  // Returning true tells the parser to go on. Plain values and keys do not affect the depth, so
  // they are accepted as they come.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Leave(); }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // The parser reports how many bytes it has read, so one is taken off to give an offset counted
    // from zero; a position of 0 stays 0.
    fault = "is not JSON: " + std::string(error.what()) + " (byte " +
            std::to_string(position > 0 ? position - 1 : 0) + ")";
    return false;
  }

  // Empty as long as nothing is wrong; ParseJson uses it as the message of its error.
  std::string fault;

 private:
  // The outermost object or array is level 1, and level kMaxJsonDepth is still allowed. Returning
  // false stops the parser at once, without a call to parse_error, so the fault has to be set
  // here.
  bool Enter() {
    if (++depth_ <= kMaxJsonDepth) return true;
    fault = "nests its JSON deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  }
  // Must match each successful Enter; otherwise siblings would add up as if they were nested.
  bool Leave() {
    --depth_;
    return true;
  }
  int depth_ = 0;
};

Status Wrong(const std::string& path, const char* what) {
  return Status::Error(path + " " + what);
}

}  // namespace

// On success root is an object, so the getters can be used on it directly.
Status ParseJson(const std::string& text, Json& root) {
  ShapeCheck check;
  // The two flags make the pass strict: text after the end of the value is a fault, and so are
  // comments.
  if (!Json::sax_parse(text, &check, nlohmann::detail::input_format_t::json, true, false) ||
      !check.fault.empty()) {
    return Status::Error(check.fault.empty() ? "is not JSON" : check.fault);
  }
  // With exceptions turned off, a failed parse gives a discarded value, which is tested next.
  root = Json::parse(text, nullptr, false);
  if (root.is_discarded()) return Status::Error("is not JSON");
  if (!root.is_object()) return Status::Error("holds JSON that is not an object");
  return Status::Ok();
}

// An empty path stands for the root, so its members get no leading dot. Together with ElementPath
// this gives names such as "buffers[2].uri".
std::string MemberPath(const std::string& path, const char* key) {
  return path.empty() ? std::string(key) : path + "." + key;
}

std::string ElementPath(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

// Use this on an array element before reading its members: find on a value that is not an object
// finds nothing, so the getters would treat every member as merely missing.
Status CheckObject(const Json& value, const std::string& path) {
  return value.is_object() ? Status::Ok() : Wrong(path, "is not an object");
}

// The array is never null afterwards, even on failure, so a caller can loop over it without a
// test. It points into object, or at the shared empty array, and must not outlive object.
Status GetArray(const Json& object, const char* key, const std::string& path, const Json*& array) {
  static const Json kEmpty = Json::array();
  array = &kEmpty;
  const auto found = object.find(key);
  if (found == object.end()) return Status::Ok();
  if (!found->is_array()) return Wrong(MemberPath(path, key), "is not an array");
  array = &*found;
  return Status::Ok();
}

// The limit itself is allowed. Both 3 and 3.0 give 3, while 3.5 and -1 fail.
Status GetUnsigned(const Json& object, const char* key, const std::string& path,
                   std::uint64_t limit, std::optional<std::uint64_t>& value) {
  value.reset();
  const auto found = object.find(key);
  if (found == object.end()) return Status::Ok();
  const std::string where = MemberPath(path, key);
  // The parser stores whole numbers without a minus sign as unsigned, and is_number_integer is
  // true for both kinds. This test must therefore come first for the later one to mean negative.
  if (found->is_number_unsigned()) {
    const auto number = found->get<std::uint64_t>();
    if (number > limit) {
      return Status::Error(where + " is " + std::to_string(number) + ", more than " +
                           std::to_string(limit));
    }
    value = number;
    return Status::Ok();
  }
  if (found->is_number_integer()) return Wrong(where, "is negative");
  if (found->is_number_float()) {
    // A whole number written as a float (or too large for 64 bits); 2^64 and above
    // cannot be converted.
    const double number = found->get<double>();
    // The order matters: the range is tested before the cast, since converting a double outside
    // the range of the target type is undefined.
    if (number >= 0.0 && number < 18446744073709551616.0 && std::floor(number) == number &&
        static_cast<std::uint64_t>(number) <= limit) {
      value = static_cast<std::uint64_t>(number);
      return Status::Ok();
    }
  }
  return Wrong(where, "is not a whole number in range");
}

Status GetIndex(const Json& object, const char* key, const std::string& path, std::size_t count,
                std::optional<std::size_t>& index) {
  index.reset();
  std::optional<std::uint64_t> value;
  // Reads with the widest limit, so that a large index gets the message about the table's count
  // below instead of one about a limit.
  if (Status read = GetUnsigned(object, key, path, UINT64_MAX, value); !read.ok()) return read;
  if (!value) return Status::Ok();
  // With a count of 3 the indices 0 to 2 pass; with a count of 0 every index fails.
  if (*value >= count) {
    return Status::Error(
        MemberPath(path, key) + " is " + std::to_string(*value) + ", but " +
        (count == 0 ? std::string("there are none") : "there are only " + std::to_string(count)));
  }
  index = static_cast<std::size_t>(*value);
  return Status::Ok();
}

// Writes index only on success; on failure it keeps its old value.
Status GetRequiredIndex(const Json& object, const char* key, const std::string& path,
                        std::size_t count, std::size_t& index) {
  std::optional<std::size_t> value;
  if (Status read = GetIndex(object, key, path, count, value); !read.ok()) return read;
  if (!value) return Wrong(MemberPath(path, key), "is missing");
  index = *value;
  return Status::Ok();
}

Status GetInteger(const Json& object, const char* key, const std::string& path,
                  std::optional<std::int64_t>& value) {
  value.reset();
  const auto found = object.find(key);
  if (found == object.end()) return Status::Ok();
  // Negative numbers come through here and the others through the next test, where values above
  // INT64_MAX are refused because they would not fit the signed result.
  if (found->is_number_integer() && !found->is_number_unsigned()) {
    value = found->get<std::int64_t>();
    return Status::Ok();
  }
  if (found->is_number_unsigned() && found->get<std::uint64_t>() <= INT64_MAX) {
    value = static_cast<std::int64_t>(found->get<std::uint64_t>());
    return Status::Ok();
  }
  return Wrong(MemberPath(path, key), "is not a whole number");
}

Status GetNumber(const Json& object, const char* key, const std::string& path,
                 std::optional<double>& value) {
  value.reset();
  const auto found = object.find(key);
  if (found == object.end()) return Status::Ok();
  if (!found->is_number()) return Wrong(MemberPath(path, key), "is not a number");
  const double number = found->get<double>();
  if (!std::isfinite(number)) return Wrong(MemberPath(path, key), "is not finite");
  value = number;
  return Status::Ok();
}

// A size of 0 accepts an array of any length, an empty one included; any other size must match
// exactly.
Status GetNumbers(const Json& object, const char* key, const std::string& path, std::size_t size,
                  std::optional<std::vector<double>>& values) {
  values.reset();
  const auto found = object.find(key);
  if (found == object.end()) return Status::Ok();
  const std::string where = MemberPath(path, key);
  if (!found->is_array()) return Wrong(where, "is not an array");
  if (size != 0 && found->size() != size) {
    return Status::Error(where + " holds " + std::to_string(found->size()) + " numbers, not " +
                         std::to_string(size));
  }
  // The numbers are gathered in a local vector and moved out at the end, so a bad element leaves
  // values unset rather than half filled.
  std::vector<double> numbers;
  numbers.reserve(found->size());
  for (std::size_t i = 0; i < found->size(); ++i) {
    const Json& element = (*found)[i];
    if (!element.is_number()) return Wrong(ElementPath(where, i), "is not a number");
    const double number = element.get<double>();
    if (!std::isfinite(number)) return Wrong(ElementPath(where, i), "is not finite");
    numbers.push_back(number);
  }
  values = std::move(numbers);
  return Status::Ok();
}

// An empty string in the file counts as present, so value is set and differs from a missing
// member.
Status GetString(const Json& object, const char* key, const std::string& path,
                 std::optional<std::string>& value) {
  value.reset();
  const auto found = object.find(key);
  if (found == object.end()) return Status::Ok();
  if (!found->is_string()) return Wrong(MemberPath(path, key), "is not a string");
  value = found->get<std::string>();
  return Status::Ok();
}

// Since value is not reset, the caller sets the default before the call and keeps it when the
// member is missing or of the wrong type.
Status GetBool(const Json& object, const char* key, const std::string& path, bool& value) {
  const auto found = object.find(key);
  if (found == object.end()) return Status::Ok();
  if (!found->is_boolean()) return Wrong(MemberPath(path, key), "is not true or false");
  value = found->get<bool>();
  return Status::Ok();
}

}  // namespace converter::gltf
