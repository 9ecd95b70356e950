#pragma once

#include <string>

#include "converter/dialog/dialog_template.h"

namespace converter {

// The Windows program carries its dialog, icon and manifest as resources. The
// dialog resource is written from the control table when the program is built, so
// the Win32 dialog and the logic share one list of controls.

// The program icon's resource id.
constexpr int kProgramIconId = 128;
// The id under which Windows looks for a program's manifest.
constexpr int kManifestResourceId = 1;

// The window styles of a control of the template, as resource-script words (for
// example "WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP"). previous is the
// control before it in template order, nullptr for the first. A static text, and
// every control whose radio group differs from the previous control's, begins a
// group of the dialog's keyboard navigation.
std::string ControlStyle(const ControlTemplate& control, const ControlTemplate* previous);

// The window class of a control of this kind: "Button", "Static" or "Edit".
const char* ControlClass(ControlKind kind);

// A resource script: the dialog as a DIALOGEX resource with the template's id,
// caption, font, size and controls; the icon file as ICON kProgramIconId; the
// manifest file as the program's manifest. Text is written as UTF-8.
std::string DialogResourceScript(const DialogTemplate& dialog, const std::string& iconFile,
                                 const std::string& manifestFile);

}  // namespace converter
