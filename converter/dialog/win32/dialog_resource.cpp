#include "converter/dialog/win32/dialog_resource.h"

#include <string_view>

namespace converter {

namespace {

// A modal-frame popup with a caption and a system menu (which gives the close
// box), visible at once and shown in the task bar, centred in the work area of
// its monitor.
constexpr const char* kDialogStyle =
    "DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE";
constexpr const char* kDialogExtendedStyle = "WS_EX_APPWINDOW";

const char* KindStyle(ControlKind kind) {
  switch (kind) {
    case ControlKind::DefaultPushButton:
      return "BS_DEFPUSHBUTTON";
    case ControlKind::PushButton:
      return "BS_PUSHBUTTON";
    case ControlKind::StaticText:
      return "SS_LEFT";
    case ControlKind::Edit:
      return "ES_LEFT | ES_AUTOHSCROLL | WS_BORDER";
    case ControlKind::AutoRadioButton:
      return "BS_AUTORADIOBUTTON";
    case ControlKind::AutoCheckBox:
      return "BS_AUTOCHECKBOX";
  }
  return "";
}

// The radio group a control belongs to for keyboard navigation; kNoGroup for
// every control that is not a radio button.
int NavigationGroup(const ControlTemplate& control) {
  return control.kind == ControlKind::AutoRadioButton ? control.group : kNoGroup;
}

// A string literal of the resource compiler, which reads backslash escapes as C
// does and doubles a quotation mark.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') {
      quoted += "\"\"";
    } else if (c == '\\') {
      quoted += "\\\\";
    } else if (c == '\n') {
      quoted += "\\n";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

const char* ControlClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::StaticText:
      return "Static";
    case ControlKind::Edit:
      return "Edit";
    default:
      return "Button";
  }
}

std::string ControlStyle(const ControlTemplate& control, const ControlTemplate* previous) {
  std::string style = std::string("WS_CHILD | WS_VISIBLE | ") + KindStyle(control.kind);
  if (control.tabStop) style += " | WS_TABSTOP";
  bool beginsGroup = control.kind == ControlKind::StaticText || previous == nullptr ||
                     NavigationGroup(control) != NavigationGroup(*previous);
  if (beginsGroup) style += " | WS_GROUP";
  if (control.disabled) style += " | WS_DISABLED";
  return style;
}

std::string DialogResourceScript(const DialogTemplate& dialog, const std::string& iconFile,
                                 const std::string& manifestFile) {
  std::string script =
      "// Written from the converter dialog's control table when the program is built.\n"
      "#pragma code_page(65001)\n"
      "#include <windows.h>\n\n";
  script += std::to_string(kProgramIconId) + " ICON " + Quoted(iconFile) + "\n";
  // 24 is the manifest resource type.
  script += std::to_string(kManifestResourceId) + " 24 " + Quoted(manifestFile) + "\n\n";

  script += std::to_string(dialog.id) + " DIALOGEX 0, 0, " + std::to_string(dialog.width) + ", " +
            std::to_string(dialog.height) + "\n";
  script += std::string("STYLE ") + kDialogStyle + "\n";
  script += std::string("EXSTYLE ") + kDialogExtendedStyle + "\n";
  script += "CAPTION " + Quoted(dialog.caption) + "\n";
  script += "FONT " + std::to_string(dialog.fontPoints) + ", " + Quoted(dialog.fontName) + "\n";
  script += "BEGIN\n";
  const ControlTemplate* previous = nullptr;
  for (const ControlTemplate& control : dialog.controls) {
    script += "  CONTROL " + Quoted(control.text) + ", " + std::to_string(control.id) + ", " +
              Quoted(ControlClass(control.kind)) + ", " + ControlStyle(control, previous) + ", " +
              std::to_string(control.x) + ", " + std::to_string(control.y) + ", " +
              std::to_string(control.width) + ", " + std::to_string(control.height) + "\n";
    previous = &control;
  }
  script += "END\n";
  return script;
}

}  // namespace converter
