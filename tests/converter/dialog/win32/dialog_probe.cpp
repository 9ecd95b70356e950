// Looks into the running converter dialog from outside, for the dialog's test under
// Wine (tools/test-windows-dialog.sh):
//
//   dialog-probe check      the window and every control against the control table;
//                           prints "window W H client W H" (pixels) when they match
//   dialog-probe centre ID  the screen point at the centre of a control: "X Y"
//   dialog-probe text ID    a control's text
//   dialog-probe closebox   the screen point at the centre of the close box: "X Y"
//   dialog-probe focus      the id of the control that has the keyboard focus
//   dialog-probe tooltip    the text of the dialog's tooltip that is shown
//   dialog-probe checked ID 1 when a check box or radio button is checked, else 0
//   dialog-probe selection ID  the selected characters of an edit: "START END"
//
// Exit code 0 when the dialog is there and matches, 1 otherwise.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "converter/dialog/dialog_template.h"
#include "converter/dialog/win32/dialog_resource.h"
#include "converter/dialog/win32/wide_text.h"

using namespace converter;

namespace {

constexpr const wchar_t* kDialogClass = L"#32770";

struct BaseUnits {
  int x, y;
};

// The template's font at the screen's scaling, as the dialog manager makes it.
HFONT TemplateFont(HDC screen) {
  int height = -MulDiv(kConverterTemplate.fontPoints, GetDeviceCaps(screen, LOGPIXELSY), 72);
  std::wstring face = WideFromUtf8(kConverterTemplate.fontName);
  return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// The width of text on one line in the template's font.
int TextWidth(const std::string& text) {
  HDC screen = GetDC(nullptr);
  HFONT font = TemplateFont(screen);
  HGDIOBJ previous = SelectObject(screen, font);
  std::wstring wide = WideFromUtf8(text);
  RECT bounds = {};
  DrawTextW(screen, wide.c_str(), -1, &bounds, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(screen, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return bounds.right - bounds.left;
}

// The dialog's base units, worked out from its font as Windows defines them: the
// average width of the 52 letters, rounded, and the font's height.
BaseUnits BaseUnitsOfTemplateFont() {
  HDC screen = GetDC(nullptr);
  HFONT font = TemplateFont(screen);
  HGDIOBJ previous = SelectObject(screen, font);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(screen, &metrics);
  SIZE letters = {};
  const wchar_t* alphabet = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(screen, alphabet, 52, &letters);
  SelectObject(screen, previous);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  return {(letters.cx / 26 + 1) / 2, metrics.tmHeight};
}

int Horizontal(int units, BaseUnits base) {
  return MulDiv(units, base.x, 4);
}
int Vertical(int units, BaseUnits base) {
  return MulDiv(units, base.y, 8);
}

// A window of another process answers WM_GETTEXT; GetWindowText would not ask it.
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

LONG_PTR KindStyleBits(ControlKind kind) {
  switch (kind) {
    case ControlKind::DefaultPushButton:
      return BS_DEFPUSHBUTTON;
    case ControlKind::PushButton:
      return BS_PUSHBUTTON;
    case ControlKind::StaticText:
      return SS_LEFT;
    case ControlKind::Edit:
      return ES_AUTOHSCROLL;
    case ControlKind::AutoRadioButton:
      return BS_AUTORADIOBUTTON;
    case ControlKind::AutoCheckBox:
      return BS_AUTOCHECKBOX;
  }
  return 0;
}

LONG_PTR KindStyleMask(ControlKind kind) {
  switch (kind) {
    case ControlKind::StaticText:
      return SS_TYPEMASK;
    case ControlKind::Edit:
      return ES_AUTOHSCROLL;
    default:
      return BS_TYPEMASK;
  }
}

int Check(HWND dialog) {
  int faults = 0;
  auto fault = [&faults](const std::string& what) {
    std::printf("%s\n", what.c_str());
    ++faults;
  };
  BaseUnits base = BaseUnitsOfTemplateFont();

  LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
  LONG_PTR wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
  if ((style & wanted) != wanted) fault("the dialog's window style lacks a part of its template");
  // It opens centred in the work area of its monitor.
  RECT placed = {};
  GetWindowRect(dialog, &placed);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const long offX = (placed.left - work.left) - (work.right - placed.right);
  const long offY = (placed.top - work.top) - (work.bottom - placed.bottom);
  if (offX < -2 || offX > 2 || offY < -2 || offY > 2) {
    fault("the dialog is not centred on its monitor (" + std::to_string(placed.left) + ", " +
          std::to_string(placed.top) + ")");
  }
  if ((GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW) == 0) {
    fault("the dialog is not shown in the task bar");
  }
  // The manifest asks for each monitor's own scaling.
  DPI_AWARENESS awareness =
      GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(dialog));
  if (awareness != DPI_AWARENESS_PER_MONITOR_AWARE) {
    fault("the dialog does not follow each monitor's scaling (awareness " +
          std::to_string(static_cast<int>(awareness)) + ")");
  }
  RECT client = {};
  GetClientRect(dialog, &client);
  int width = Horizontal(kConverterTemplate.width, base);
  int height = Vertical(kConverterTemplate.height, base);
  if (client.right != width || client.bottom != height) {
    fault("client area " + std::to_string(client.right) + " x " + std::to_string(client.bottom) +
          ", the template gives " + std::to_string(width) + " x " + std::to_string(height));
  }

  HWND child = GetWindow(dialog, GW_CHILD);
  for (const ControlTemplate& control : kConverterTemplate.controls) {
    std::string name = "control " + std::to_string(control.id) + " \"" + control.text + "\": ";
    if (child == nullptr) {
      fault(name + "missing");
      break;
    }
    if (GetDlgCtrlID(child) != control.id) {
      fault(name + "has id " + std::to_string(GetDlgCtrlID(child)));
    }
    if (lstrcmpiW(ClassOf(child).c_str(), WideFromUtf8(ControlClass(control.kind)).c_str()) != 0) {
      fault(name + "is of class " + Utf8FromWide(ClassOf(child)));
    }
    LONG_PTR childStyle = GetWindowLongPtrW(child, GWL_STYLE);
    if ((childStyle & KindStyleMask(control.kind)) != KindStyleBits(control.kind)) {
      fault(name + "is not of its kind");
    }
    // Windows makes the checked button of a radio group its tab stop.
    if (control.kind != ControlKind::AutoRadioButton &&
        ((childStyle & WS_TABSTOP) != 0) != control.tabStop) {
      fault(name + "tab stop differs");
    }
    // The logic writes the edits' texts when it starts.
    if (control.kind != ControlKind::Edit && Utf8FromWide(TextOf(child)) != control.text) {
      fault(name + "shows \"" + Utf8FromWide(TextOf(child)) + "\"");
    }
    RECT place = {};
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    // A static text grows to the right when the scaled font needs more room.
    const int shownWidth = place.right - place.left;
    const int templateWidth = Horizontal(control.width, base);
    if (place.left != Horizontal(control.x, base) || place.top != Vertical(control.y, base) ||
        (control.kind == ControlKind::StaticText ? shownWidth < templateWidth
                                                 : shownWidth != templateWidth) ||
        place.bottom - place.top != Vertical(control.height, base)) {
      fault(name + "is not at its place");
    }
    if (control.kind == ControlKind::StaticText && TextWidth(control.text) > shownWidth) {
      fault(name + "is cut: its text needs " + std::to_string(TextWidth(control.text)) +
            " pixels, it has " + std::to_string(shownWidth));
    }
    child = GetWindow(child, GW_HWNDNEXT);
  }
  if (child != nullptr) fault("the dialog has more controls than its template");
  RECT frame = {};
  GetWindowRect(dialog, &frame);
  if (faults == 0) {
    std::printf("window %ld %ld client %d %d\n", frame.right - frame.left, frame.bottom - frame.top,
                width, height);
  }
  return faults == 0 ? 0 : 1;
}

// The close box, found by asking the window what lies under each point of its
// caption, from the right.
int PrintCloseBox(HWND dialog) {
  RECT frame = {};
  GetWindowRect(dialog, &frame);
  int captionMiddle = frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  for (int x = frame.right - 1; x > frame.left; --x) {
    LRESULT hit = SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, captionMiddle));
    if (hit != HTCLOSE) continue;
    int right = x;
    while (x > frame.left &&
           SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(x - 1, captionMiddle)) == HTCLOSE) {
      --x;
    }
    std::printf("%d %d\n", (x + right) / 2, captionMiddle);
    return 0;
  }
  std::fprintf(stderr, "dialog-probe: no close box\n");
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string command = argc > 1 ? argv[1] : "";
  HWND dialog = FindWindowW(kDialogClass, WideFromUtf8(kConverterTemplate.caption).c_str());
  if (dialog == nullptr) {
    std::fprintf(stderr, "dialog-probe: no window \"%s\"\n", kConverterTemplate.caption);
    return 1;
  }
  if (command == "check" && argc == 2) return Check(dialog);
  if (command == "tooltip" && argc == 2) {
    struct Search {
      std::wstring text;
      bool found = false;
    } search;
    EnumThreadWindows(
        GetWindowThreadProcessId(dialog, nullptr),
        [](HWND window, LPARAM l) -> BOOL {
          auto& found = *reinterpret_cast<Search*>(l);
          wchar_t name[64] = {};
          GetClassNameW(window, name, 64);
          if (lstrcmpiW(name, L"tooltips_class32") != 0 || !IsWindowVisible(window)) return TRUE;
          found.text = TextOf(window);
          found.found = true;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
      std::fprintf(stderr, "dialog-probe: no tooltip is shown\n");
      return 1;
    }
    std::printf("%s\n", Utf8FromWide(search.text).c_str());
    return 0;
  }
  if (command == "focus" && argc == 2) {
    // The focus belongs to the dialog's thread, which the thread's GUI state names.
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui) ||
        gui.hwndFocus == nullptr || GetParent(gui.hwndFocus) != dialog) {
      std::fprintf(stderr, "dialog-probe: no control of the dialog has the focus\n");
      return 1;
    }
    std::printf("%d\n", GetDlgCtrlID(gui.hwndFocus));
    return 0;
  }
  if (command == "closebox" && argc == 2) return PrintCloseBox(dialog);
  if ((command == "centre" || command == "text" || command == "checked" ||
       command == "selection") &&
      argc == 3) {
    HWND control = GetDlgItem(dialog, std::atoi(argv[2]));
    if (control == nullptr) {
      std::fprintf(stderr, "dialog-probe: no control %s\n", argv[2]);
      return 1;
    }
    if (command == "selection") {
      const auto range = static_cast<DWORD>(SendMessageW(control, EM_GETSEL, 0, 0));
      std::printf("%u %u\n", static_cast<unsigned>(LOWORD(range)),
                  static_cast<unsigned>(HIWORD(range)));
      return 0;
    }
    if (command == "checked") {
      std::printf("%d\n", SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
      return 0;
    }
    if (command == "text") {
      std::printf("%s\n", Utf8FromWide(TextOf(control)).c_str());
      return 0;
    }
    RECT place = {};
    GetWindowRect(control, &place);
    std::printf("%ld %ld\n", (place.left + place.right) / 2, (place.top + place.bottom) / 2);
    return 0;
  }
  std::fprintf(stderr,
               "usage: dialog-probe check | centre ID | text ID | checked ID | selection ID | "
               "closebox | focus | tooltip\n");
  return 1;
}
