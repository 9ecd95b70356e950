/*
 * Turns a typed model name into the bare name used for the file, or explains why it cannot be one.
 * One trailing extension is dropped first, and all tests then look at what is left. The caller's
 * result is assigned only after the last test has passed.
 */
#include "converter/model/model_name.h"

#include <algorithm>
#include <cctype>
#include <string_view>

using common::Status;

namespace converter {

namespace {

constexpr std::string_view kModelExtension = ".mod";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for negative values, which a plain char holds
           // for bytes above 0x7F where char is signed.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Windows opens the device, not a file, for these names with any extension.
bool IsReservedDeviceName(std::string_view name) {
  // Everything from the first dot on is ignored, so "con.old" is compared as "con"; without a dot
  // the whole name is used.
  const std::string_view base = name.substr(0, name.find('.'));
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (EqualsIgnoringCase(base, device)) return true;
  }
  // "COM1" to "COM9" and "LPT1" to "LPT9" are caught, while "COM10" has five characters and
  // passes.
  if (base.size() != 4 || base[3] < '1' || base[3] > '9') return false;
  return EqualsIgnoringCase(base.substr(0, 3), "COM") ||
         EqualsIgnoringCase(base.substr(0, 3), "LPT");
}

}  // namespace

Status CheckModelName(const std::string& typed, std::string& name) {
  std::string checked = typed;
  if (checked.size() >= kModelExtension.size() &&
      EqualsIgnoringCase(std::string_view(checked).substr(checked.size() - kModelExtension.size()),
                         kModelExtension)) {
    checked.resize(checked.size() - kModelExtension.size());
  }
  // Tested after the extension is gone, so that ".mod" alone counts as no name. The front and back
  // calls further down rely on it.
  if (checked.empty()) return Status::Error("the model has no name");
  for (char c : checked) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so names in UTF-8 are accepted.
    if (byte < 0x20 || byte == 0x7F) {
      return Status::Error("the model name " + checked + " holds a control character");
    }
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      return Status::Error("the model name " + checked + " holds " + std::string(1, c) +
                           ", which a file name cannot hold");
    }
  }
  // Catches "." and "..", which name folders.
  if (checked.find_first_not_of('.') == std::string::npos) {
    return Status::Error("the model name " + checked + " is made only of dots");
  }
  if (checked.front() == ' ' || checked.back() == ' ') {
    return Status::Error("the model name \"" + checked + "\" begins or ends with a space");
  }
  if (IsReservedDeviceName(checked)) {
    return Status::Error("the model name " + checked + " is one Windows keeps for a device");
  }
  name = std::move(checked);
  return Status::Ok();
}

}  // namespace converter
