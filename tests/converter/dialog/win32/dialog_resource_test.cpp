/*
 * Checks the text that dialog templates turn into: the style string of a single control and the
 * resource script of a whole dialog. The first test walks one control table in order and hands
 * ControlStyle each control with its predecessor, since the group flag can depend on both. The
 * second builds a dialog with one control and searches the finished script for its statements, so
 * it also covers how quotes and backslashes are escaped.
 */
#include "converter/dialog/win32/dialog_resource.h"

#include <gtest/gtest.h>

#include <string>

using namespace converter;

namespace {

using K = ControlKind;

// A label and two radio groups: the keyboard moves between the buttons of one
// group with the arrow keys, so each group must begin where the one before ends.
constexpr ControlTemplate kControls[] = {
    {1, K::DefaultPushButton, "Exit", 0, 0, 50, 14, true, false, kNoGroup},
    {kNoControlId, K::StaticText, "Kind:", 0, 20, 40, 8, false, false, kNoGroup},
    {10, K::AutoRadioButton, "First", 0, 30, 40, 10, false, false, 1},
    {11, K::AutoRadioButton, "Second", 0, 40, 40, 10, false, false, 1},
    {12, K::AutoRadioButton, "Other", 0, 50, 40, 10, false, true, 2},
    {13, K::AutoCheckBox, "Check", 0, 60, 40, 10, true, false, kNoGroup},
    {14, K::Edit, "", 0, 70, 40, 14, true, true, kNoGroup},
    {15, K::PushButton, "Go", 0, 90, 40, 14, true, false, kNoGroup},
};

TEST(DialogResourceTest, StylesFollowKindTabStopStateAndGroup) {
  // Paired with kControls by index, so a control added there needs its string at the same position
  // here.
  const char* expected[] = {
      "WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP",
      "WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP",
      "WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP",
      "WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON",
      "WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_DISABLED",
      "WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP",
      "WS_CHILD | WS_VISIBLE | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_DISABLED",
      "WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP",
  };
  // The first control has no predecessor, and a null one is expected to open a group.
  const ControlTemplate* previous = nullptr;
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    EXPECT_EQ(ControlStyle(kControls[i], previous), expected[i]) << kControls[i].text;
    previous = &kControls[i];
  }
}

TEST(DialogResourceTest, ScriptHoldsDialogIconAndManifest) {
  constexpr ControlTemplate controls[] = {
      {7, K::StaticText, "Say \"C:\\Game\"", 3, 4, 50, 8, false, false, kNoGroup},
  };
  const DialogTemplate dialog = {102, "Caption", "MS Sans Serif", 8, 327, 199, controls};
  std::string script = DialogResourceScript(dialog, "C:\\build\\icon.ico", "/src/app.manifest");
  // Each piece is searched for on its own, so their order in the script is not checked. Quotes are
  // doubled and so are backslashes: Say "C:\Game" must appear as "Say ""C:\\Game""".
  for (const char* line : {
           "128 ICON \"C:\\\\build\\\\icon.ico\"\n",
           "1 24 \"/src/app.manifest\"\n",
           "102 DIALOGEX 0, 0, 327, 199\n",
           "STYLE DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE\n",
           "EXSTYLE WS_EX_APPWINDOW\n",
           "CAPTION \"Caption\"\n",
           "FONT 8, \"MS Sans Serif\"\n",
           "  CONTROL \"Say \"\"C:\\\\Game\"\"\", 7, \"Static\", WS_CHILD | WS_VISIBLE | SS_LEFT | "
           "WS_GROUP, 3, 4, 50, 8\n",
       }) {
    EXPECT_NE(script.find(line), std::string::npos) << line << "\nin\n" << script;
  }
}

}  // namespace
