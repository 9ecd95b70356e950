#pragma once

#include <optional>
#include <string>
#include <vector>

#include "converter/dialog/dialog_platform.h"

namespace converter {

// Platform pieces for driving the dialog without a desktop, as the tests do.

// Answers every file request with the path it holds, or cancels when it holds
// none. Keeps the requests it was asked.
class PresetChooser : public FileChooser {
 public:
  explicit PresetChooser(std::optional<std::string> path = std::nullopt) : path_(std::move(path)) {}
  void set_path(std::optional<std::string> path) { path_ = std::move(path); }
  std::optional<std::string> ChooseFile(const FileRequest& request) override;
  const std::vector<FileRequest>& requests() const { return requests_; }

 private:
  std::optional<std::string> path_;
  std::vector<FileRequest> requests_;
};

}  // namespace converter
