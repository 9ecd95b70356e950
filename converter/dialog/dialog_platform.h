#pragma once

#include <optional>
#include <string>

#include "common/program_end.h"

// What the dialog asks of the platform it runs on: a file-open dialog and a place
// to show messages. A desktop front-end shows them in windows; a headless driver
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
  // A fatal case of the converter. The program ends once this returns.
  virtual void ShowFatal(const ProgramEnd& end) = 0;
};
