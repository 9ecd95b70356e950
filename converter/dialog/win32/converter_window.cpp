#include "converter/dialog/win32/converter_window.h"

#include <algorithm>
#include <string>

#include "converter/dialog/win32/dialog_resource.h"
#include "converter/dialog/win32/wide_text.h"

using common::Status;

namespace converter {

namespace {

// The icons' sizes at 96 dots per inch; the desktop's scaling multiplies them.
constexpr int kSmallIconSize = 16;
constexpr int kBigIconSize = 32;
constexpr UINT kDefaultDpi = 96;
// Posted after a change of scaling, once the dialog manager has moved the controls.
constexpr UINT kPlaceTipsMessage = WM_APP + 1;
// Posted at the start when a file is to be opened, once the dialog is shown.
constexpr UINT kOpenStartFileMessage = WM_APP + 2;

bool IsButton(ControlKind kind) {
  return kind != ControlKind::StaticText && kind != ControlKind::Edit;
}

bool IsCheckable(ControlKind kind) {
  return kind == ControlKind::AutoRadioButton || kind == ControlKind::AutoCheckBox;
}

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

// The dots per inch of the monitor the window is on. Windows before 10 know only
// the desktop's one scaling.
UINT WindowDpi(HWND window) {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
  if (found != nullptr) {
    return reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(found))(window);
  }
  HDC screen = GetDC(window);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(window, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

}  // namespace

Win32ConverterWindow::Win32ConverterWindow(ConverterDialog& logic, OwnerWindow& owner)
    : logic_(logic), owner_(owner) {}

Status Win32ConverterWindow::Run(HINSTANCE instance) {
  instance_ = instance;
  INT_PTR ended = DialogBoxParamW(instance, MAKEINTRESOURCEW(kConverterTemplate.id), nullptr,
                                  &DialogProcedure, reinterpret_cast<LPARAM>(this));
  if (ended == -1 || dialog_ == nullptr) {
    return Status::Error("cannot show the converter dialog (error " +
                         std::to_string(GetLastError()) + ")");
  }
  if (windows_.empty()) {
    return Status::Error("the converter dialog's resource does not match its control table");
  }
  return Status::Ok();
}

INT_PTR CALLBACK Win32ConverterWindow::DialogProcedure(HWND window, UINT message, WPARAM w,
                                                       LPARAM l) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, l);
    auto* self = reinterpret_cast<Win32ConverterWindow*>(l);
    if (!self->Initialise(window)) {
      EndDialog(window, 1);
      return TRUE;
    }
    // "Load 3ds file" takes the focus, not the first tab stop (Exit): a key pressed
    // right after the start must not end the program.
    SetFocus(GetDlgItem(window, kIdLoadButton));
    DragAcceptFiles(window, TRUE);
    if (!self->startFile_.empty()) PostMessageW(window, kOpenStartFileMessage, 0, 0);
    return FALSE;
  }
  auto* self = reinterpret_cast<Win32ConverterWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  return self != nullptr ? self->Handle(message, w, l) : FALSE;
}

// The dialog manager creates the controls in template order, each below the ones
// before it: walking the children from the top gives them in the logic's order.
bool Win32ConverterWindow::Initialise(HWND dialog) {
  dialog_ = dialog;
  owner_.handle = dialog;
  const std::vector<DialogControl>& controls = logic_.controls();
  std::vector<HWND> windows;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    std::size_t at = windows.size();
    if (at == controls.size() || GetDlgCtrlID(child) != controls[at].id) return false;
    windows.push_back(child);
  }
  if (windows.size() != controls.size()) return false;
  windows_ = std::move(windows);
  limits_.assign(windows_.size(), 0);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].kind == ControlKind::AutoRadioButton) {
      SetWindowSubclass(windows_[i], &RadioProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
    }
  }
  LoadIcons(WindowDpi(dialog));
  WidenTexts();
  AddEditTips();
  Mirror();
  return true;
}

INT_PTR Win32ConverterWindow::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(w), HIWORD(w));
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(l);
      if (header->hwndFrom != tips_ || header->code != TTN_GETDISPINFOW) return FALSE;
      return GiveTipText(*reinterpret_cast<NMTTDISPINFOW*>(l)) ? TRUE : FALSE;
    }
    case WM_CLOSE:  // the close box
      Command(IDCANCEL, BN_CLICKED);
      return TRUE;
    case WM_DPICHANGED:
      // The dialog manager scales the dialog itself; the icons are drawn anew.
      LoadIcons(LOWORD(w));
      PostMessageW(dialog_, kPlaceTipsMessage, 0, 0);
      return FALSE;
    case kPlaceTipsMessage:
      WidenTexts();
      PlaceEditTips();
      return TRUE;
    case kOpenStartFileMessage:
      OpenFiles({startFile_});
      return TRUE;
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(w));
      return TRUE;
    case WM_DESTROY:
      owner_.handle = nullptr;
      FreeIcons();
      return FALSE;
    default:
      return FALSE;
  }
}

LRESULT CALLBACK Win32ConverterWindow::RadioProcedure(HWND button, UINT message, WPARAM w, LPARAM l,
                                                      UINT_PTR, DWORD_PTR self) {
  if (message == WM_GETDLGCODE) return DefSubclassProc(button, message, w, l) | DLGC_WANTARROWS;
  if (message == WM_KEYDOWN && (w == VK_DOWN || w == VK_RIGHT || w == VK_UP || w == VK_LEFT)) {
    reinterpret_cast<Win32ConverterWindow*>(self)->MoveInGroup(
        button, w == VK_DOWN || w == VK_RIGHT ? 1 : -1);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(button, &RadioProcedure, 1);
  return DefSubclassProc(button, message, w, l);
}

void Win32ConverterWindow::MoveInGroup(HWND from, int step) {
  const std::vector<DialogControl>& controls = logic_.controls();
  std::vector<std::size_t> group;
  int number = kNoGroup;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (windows_[i] == from) number = controls[i].group;
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].kind == ControlKind::AutoRadioButton && controls[i].group == number) {
      group.push_back(i);
    }
  }
  // Top to bottom, then left to right, as the buttons stand.
  std::sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(controls[a].y, controls[a].x) < std::pair(controls[b].y, controls[b].x);
  });
  const auto at =
      std::find_if(group.begin(), group.end(), [&](std::size_t i) { return windows_[i] == from; });
  if (at == group.end()) return;
  // Past the last button comes the first again, as the dialog manager has it;
  // disabled buttons are passed over.
  const auto count = static_cast<std::ptrdiff_t>(group.size());
  std::ptrdiff_t position = at - group.begin();
  for (std::ptrdiff_t tried = 1; tried < count; ++tried) {
    position = (position + step + count) % count;
    HWND next = windows_[group[static_cast<std::size_t>(position)]];
    if (IsWindowEnabled(next) == FALSE) continue;
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    SendMessageW(next, BM_CLICK, 0, 0);
    return;
  }
}

// The controls are brought in line only after an event the logic took: an edit
// announces an update before its change, and mirroring then would put back the
// text the logic has not seen yet.
void Win32ConverterWindow::Command(int id, int notification) {
  if (busy_) return;
  busy_ = true;
  bool delivered = Deliver(id, notification);
  busy_ = false;
  if (delivered) Mirror();
}

void Win32ConverterWindow::DropFiles(HDROP drop) {
  std::vector<std::string> files;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    name.resize(DragQueryFileW(drop, i, name.data(), length + 1));
    files.push_back(Utf8FromWide(name));
  }
  DragFinish(drop);
  OpenFiles(files);
}

// As a click: nothing while a file dialog or message box of another event is open.
void Win32ConverterWindow::OpenFiles(const std::vector<std::string>& files) {
  if (busy_) return;
  busy_ = true;
  logic_.FilesDropped(files);
  busy_ = false;
  Mirror();
}

bool Win32ConverterWindow::Deliver(int id, int notification) {
  const DialogControl* control = logic_.FindControl(id);
  // Enter reaches the dialog as a click on the default button (Exit), or on the
  // push button that has the focus. In an edit it goes to the logic as Enter in
  // that edit; anywhere else it does nothing, so that it never ends the program.
  if (control != nullptr && IsButton(control->kind) && notification == BN_CLICKED &&
      GetKeyState(VK_RETURN) < 0) {
    HWND focus = GetFocus();
    const DialogControl* focused = focus != nullptr && IsChild(dialog_, focus)
                                       ? logic_.FindControl(GetDlgCtrlID(focus))
                                       : nullptr;
    if (focused == nullptr || focused->kind != ControlKind::Edit) return false;
    logic_.EnterPressed(focused->id);
    return true;
  }
  if (control == nullptr) {
    // The Escape key and the close box: the dialog manager's Cancel, which no
    // control of the template carries.
    if (id != IDCANCEL) return false;
    logic_.CloseRequested();
    return true;
  }
  if (control->kind == ControlKind::Edit) {
    if (notification != EN_CHANGE) return false;
    logic_.TextEdited(id, Utf8FromWide(WindowText(GetDlgItem(dialog_, id))));
    return true;
  }
  if (!IsButton(control->kind) || notification != BN_CLICKED) return false;
  logic_.Clicked(id);
  return true;
}

void Win32ConverterWindow::Mirror() {
  const std::vector<DialogControl>& controls = logic_.controls();
  busy_ = true;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const DialogControl& control = controls[i];
    HWND window = windows_[i];
    if ((IsWindowEnabled(window) != FALSE) != control.enabled) {
      EnableWindow(window, control.enabled ? TRUE : FALSE);
    }
    std::wstring text = WideFromUtf8(control.text);
    // Only a changed text is set, so typing keeps its caret and selection. A text
    // the program sets is shown from its start.
    if (WindowText(window) != text) SetWindowTextW(window, text.c_str());
    if (control.kind == ControlKind::Edit && limits_[i] != control.inputLimit) {
      SendMessageW(window, EM_SETLIMITTEXT, control.inputLimit, 0);
      limits_[i] = control.inputLimit;
    }
    if (IsCheckable(control.kind)) {
      WPARAM state = control.checked ? BST_CHECKED : BST_UNCHECKED;
      if (static_cast<WPARAM>(SendMessageW(window, BM_GETCHECK, 0, 0)) != state) {
        SendMessageW(window, BM_SETCHECK, state, 0);
      }
    }
  }
  busy_ = false;

  // The control the logic asks for takes the keyboard; the dialog manager selects
  // an edit's whole text as it moves the focus there.
  if (int wanted = logic_.TakeFocusRequest(); wanted != kNoControlId) {
    if (HWND control = GetDlgItem(dialog_, wanted); control != nullptr) {
      SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    }
  }
  // A control that has just been disabled cannot keep the keyboard.
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(dialog_, focus) && !IsWindowEnabled(focus)) {
    SendMessageW(dialog_, WM_NEXTDLGCTL, 0, FALSE);
  }
  if (logic_.closed()) EndDialog(dialog_, 0);
}

void Win32ConverterWindow::WidenTexts() {
  const std::vector<DialogControl>& controls = logic_.controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].kind != ControlKind::StaticText) continue;
    HWND text = windows_[i];
    HDC dc = GetDC(text);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
    const std::wstring wide = WideFromUtf8(controls[i].text);
    RECT needed = {};
    DrawTextW(dc, wide.c_str(), -1, &needed, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(text, dc);
    RECT shown = {};
    GetWindowRect(text, &shown);
    if (needed.right > shown.right - shown.left) {
      SetWindowPos(text, nullptr, 0, 0, needed.right, shown.bottom - shown.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

void Win32ConverterWindow::AddEditTips() {
  tips_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog_,
                          nullptr, instance_, nullptr);
  if (tips_ == nullptr) return;
  for (const DialogControl& control : logic_.controls()) {
    if (control.kind != ControlKind::Edit) continue;
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = dialog_;
    tool.uId = static_cast<UINT_PTR>(control.id);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  PlaceEditTips();
}

// The edits' places change with the monitor's scaling.
void Win32ConverterWindow::PlaceEditTips() {
  if (tips_ == nullptr) return;
  const std::vector<DialogControl>& controls = logic_.controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].kind != ControlKind::Edit) continue;
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog_;
    tool.uId = static_cast<UINT_PTR>(controls[i].id);
    GetWindowRect(windows_[i], &tool.rect);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&tool.rect), 2);
    SendMessageW(tips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

bool Win32ConverterWindow::GiveTipText(NMTTDISPINFOW& request) {
  const DialogControl* control = logic_.FindControl(static_cast<int>(request.hdr.idFrom));
  if (control == nullptr) return false;
  // An enabled edit shows its text itself; an empty tip shows nothing.
  tipText_ = control->enabled ? std::wstring() : WideFromUtf8(control->text);
  request.lpszText = tipText_.data();
  return true;
}

// The window keeps using its icons until it has the new ones.
void Win32ConverterWindow::LoadIcons(UINT dpi) {
  HICON oldBig = bigIcon_;
  HICON oldSmall = smallIcon_;
  auto load = [&](int size) {
    int pixels = MulDiv(size, static_cast<int>(dpi), static_cast<int>(kDefaultDpi));
    return static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                         pixels, pixels, LR_DEFAULTCOLOR));
  };
  bigIcon_ = load(kBigIconSize);
  smallIcon_ = load(kSmallIconSize);
  SendMessageW(dialog_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(dialog_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  if (oldBig != nullptr) DestroyIcon(oldBig);
  if (oldSmall != nullptr) DestroyIcon(oldSmall);
}

void Win32ConverterWindow::FreeIcons() {
  if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
  bigIcon_ = smallIcon_ = nullptr;
}

}  // namespace converter
