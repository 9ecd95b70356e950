#pragma once

#include <optional>
#include <string>

namespace converter {

// What the dialog asks of the platform it runs on: a file-open dialog and a place
// to show messages and ask questions. A desktop front-end shows them in windows; a headless driver
// answers from its arguments and prints.

struct FileRequest {
  std::string initialFolder;  // a system path (backslashes)
  std::string filterName;     // the one filter entry, selected
  std::string pattern;        // matched without regard to case
  bool mustExist = true;      // the file and its folder must exist
};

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
};

}  // namespace converter
