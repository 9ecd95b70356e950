#pragma once

#include <windows.h>

#include <string>

#include "common/console.h"
#include "converter/dialog/dialog_platform.h"

namespace converter {

// The controls' themed look: the program's manifest asks for version 6 of the
// common controls, and this loads them. Called once, before the dialog is made.
void UseThemedControls();

// Shows text that a console program would print (the answer to --help or
// --version) from a windowed program, which has no console of its own: on the
// standard output it was given (a pipe or file), else in the console of the
// command prompt that started it, else in a message box.
void ShowConsoleText(const std::string& text, const char* caption);
// The same for an error (a command line it does not take): on standard error, in
// the console, or in a warning box.
void ShowConsoleError(const std::string& text, const char* caption);

// The window that the file-open dialog and the message boxes belong to, so that
// they stay in front of it and keep it from taking events while they are open. The
// converter window fills it in once it exists.
struct OwnerWindow {
  HWND handle = nullptr;
};

// The common file-open dialog of Windows.
class Win32FileChooser : public FileChooser {
 public:
  // A file-open dialog that cannot be shown is also said in log.
  Win32FileChooser(const OwnerWindow& owner, common::Console& log) : owner_(owner), log_(log) {}
  std::optional<std::string> ChooseFile(const FileRequest& request) override;

 private:
  const OwnerWindow& owner_;
  common::Console& log_;
};

// Messages, notes and questions in message boxes; a message is also written to log.
class Win32MessageSink : public MessageSink {
 public:
  Win32MessageSink(const OwnerWindow& owner, common::Console& log) : owner_(owner), log_(log) {}
  void ShowMessage(const std::string& text) override;
  void ShowNote(const std::string& text) override;
  bool AskYesNo(const std::string& question) override;
  std::optional<std::size_t> ChooseOne(const std::string& question,
                                       const std::vector<std::string>& choices) override;

 private:
  const OwnerWindow& owner_;
  common::Console& log_;
};

}  // namespace converter
