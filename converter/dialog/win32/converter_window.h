#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <shellapi.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/status.h"
#include "converter/dialog/converter_dialog.h"
#include "converter/dialog/win32/win32_platform.h"

namespace converter {

// The converter dialog on Windows: the dialog resource written from the control
// table, run modally. It hands every event of a control to the logic and then
// brings every control in line with the logic's controls; it keeps no state of its
// own. When the logic closes, the dialog ends.
class Win32ConverterWindow {
 public:
  // owner gets the dialog's window while it is open.
  Win32ConverterWindow(ConverterDialog& logic, OwnerWindow& owner);
  Win32ConverterWindow(const Win32ConverterWindow&) = delete;
  Win32ConverterWindow& operator=(const Win32ConverterWindow&) = delete;

  // The file (named on the command line) is opened once the dialog is shown, so
  // that a message or question of the load has the dialog behind it.
  void OpenAtStart(std::string path) { startFile_ = std::move(path); }

  // Shows the dialog and returns when it has closed. Fails when the dialog cannot
  // be created.
  common::Status Run(HINSTANCE instance);

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM w, LPARAM l);
  INT_PTR Handle(UINT message, WPARAM w, LPARAM l);
  bool Initialise(HWND dialog);
  void Command(int id, int notification);
  // Files dropped on the dialog (WM_DROPFILES), or the file to open at the start.
  void DropFiles(HDROP drop);
  void OpenFiles(const std::vector<std::string>& files);
  // Hands a control's notification to the logic; false when the logic takes no
  // such event.
  bool Deliver(int id, int notification);
  void Mirror();
  // The arrow keys in a radio group move through its buttons in the order the
  // screen shows them (the template lists the door before the enemy kind), and
  // choose the button they reach, as a click does.
  static LRESULT CALLBACK RadioProcedure(HWND button, UINT message, WPARAM w, LPARAM l,
                                         UINT_PTR subclass, DWORD_PTR self);
  void MoveInGroup(HWND from, int step);
  // A disabled edit cannot be scrolled: its whole text is its tooltip (the original
  // sizes are wider than their edits). Disabled controls take no mouse messages,
  // so each edit is a tool of the dialog, over the edit's place.
  // A static text that the monitor's font would cut (wrapped onto a line it has no
  // room for) grows to the right until its text fits on one line.
  void WidenTexts();
  void AddEditTips();
  void PlaceEditTips();
  bool GiveTipText(NMTTDISPINFOW& request);
  void LoadIcons(UINT dpi);
  void FreeIcons();

  ConverterDialog& logic_;
  OwnerWindow& owner_;
  HINSTANCE instance_ = nullptr;
  HWND dialog_ = nullptr;
  std::vector<HWND> windows_;        // parallel to logic_.controls()
  std::vector<std::size_t> limits_;  // each edit's input limit as last set
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  HWND tips_ = nullptr;
  std::wstring tipText_;  // the text of the tooltip shown
  std::string startFile_;
  // Set while an event runs or the controls are brought in line: the texts the
  // program sets, and events that arrive while a file dialog or message box is
  // open, are no events of the user.
  bool busy_ = false;
};

}  // namespace converter
