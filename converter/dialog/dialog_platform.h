#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace converter {

// What the dialog asks of the platform it runs on: a file-open dialog and a place
// to show messages and ask questions. A desktop front-end shows them in windows; a headless driver
// answers from its arguments and prints.

struct FileFilter {
  std::string name;
  std::string pattern;  // patterns separated by ';', matched without regard to case
};

struct FileRequest {
  FileRequest() = default;
  FileRequest(std::string folder, std::string name, std::string patterns, bool exists,
              std::vector<FileFilter> others = {})
      : initialFolder(std::move(folder)),
        filterName(std::move(name)),
        pattern(std::move(patterns)),
        mustExist(exists),
        otherFilters(std::move(others)) {}

  std::string initialFolder;  // a system path (backslashes)
  std::string filterName;     // the first filter entry, selected
  std::string pattern;        // patterns separated by ';', matched without regard to case
  bool mustExist = true;      // the file and its folder must exist
  std::vector<FileFilter> otherFilters;  // offered after the first
};

// A filter's entry as a file dialog lists it: "3D scenes (*.3ds; *.gltf; *.glb)".
inline std::string FilterCaption(const std::string& name, const std::string& pattern) {
  std::string patterns;
  for (char c : pattern) patterns += c == ';' ? std::string("; ") : std::string(1, c);
  return name + " (" + patterns + ")";
}

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The chosen file's full path, or nothing when the user cancels.
  virtual std::optional<std::string> ChooseFile(const FileRequest& request) = 0;
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // A failure the user can act on; the dialog goes on.
  virtual void ShowMessage(const std::string& text) = 0;
  // What a command did, for the user to see (where a model was saved).
  virtual void ShowNote(const std::string& text) = 0;
  // A question answered Yes (true) or No.
  virtual bool AskYesNo(const std::string& question) = 0;
  // A question answered by picking one of choices: its index, or nothing when the
  // user cancels.
  virtual std::optional<std::size_t> ChooseOne(const std::string& question,
                                               const std::vector<std::string>& choices) = 0;
};

}  // namespace converter
