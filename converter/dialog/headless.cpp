#include "converter/dialog/headless.h"

std::optional<std::string> PresetChooser::ChooseFile(const FileRequest& request) {
  requests_.push_back(request);
  return path_;
}
