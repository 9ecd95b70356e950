/*
 * Logs each file request before answering, so cancelled ones are kept too.
 */
#include "converter/dialog/headless.h"

namespace converter {

std::optional<std::string> PresetChooser::ChooseFile(const FileRequest& request) {
  requests_.push_back(request);
  return path_;
}

}  // namespace converter
