#pragma once

#include <cstdint>
#include <span>

namespace converter {

// The converter dialog as the template lays it out: every control with its id,
// kind, text, place in dialog units, tab stop and the state it is created in.

enum class ControlKind {
  DefaultPushButton,
  PushButton,
  StaticText,
  Edit,  // single line, scrolls horizontally
  AutoRadioButton,
  AutoCheckBox,
};

// Control ids. Static texts have no id of their own.
constexpr int kNoControlId = -1;
constexpr int kIdExit = 1;
constexpr int kIdSourceEdit = 1000;
constexpr int kIdDestinationEdit = 1002;
constexpr int kIdLoadButton = 1003;
constexpr int kIdObjectsOnMapKind = 1004;
constexpr int kIdWallKind = 1005;
constexpr int kIdDoorKind = 1006;
constexpr int kIdEnemyKind = 1007;
constexpr int kIdHoleKind = 1008;
constexpr int kIdWindowKind = 1009;
constexpr int kIdBoundingBoxCheck = 1010;
constexpr int kIdOriginalSizeX = 1012;  // X, Y, Z follow one another
constexpr int kIdNewSizeX = 1015;       // X, Y, Z follow one another
constexpr int kIdLinkSizesCheck = 1018;
constexpr int kIdUnusedRadio = 1021;
constexpr int kIdOnePerFrameCheck = 1022;
constexpr int kIdFramesInFileEdit = 1023;
constexpr int kIdFramesButton = 1024;
constexpr int kIdSaveButton = 1025;

// Radio buttons of one group exclude each other.
constexpr int kNoGroup = 0;
constexpr int kKindGroup = 1;
constexpr int kUnusedGroup = 2;

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, width, height;  // dialog units
  bool tabStop;             // of a radio group: its first button only
  bool disabled;            // created disabled
  int group;                // radio buttons only; one group's buttons follow one another
};

struct DialogTemplate {
  int id;
  const char* caption;
  const char* fontName;
  int fontPoints;
  int width, height;                          // client area, dialog units
  std::span<const ControlTemplate> controls;  // template order, which is also the tab order
};

// Template 102, the converter dialog.
extern const DialogTemplate kConverterTemplate;

// A kind button and the model kind it stands for; the kind's folder, check-box
// states and frames are in kModelKinds.
struct KindButton {
  int id;
  std::uint32_t modelKind;
};

// In the order a load examines them: 1004, 1005, 1007, 1006, 1008, 1009.
extern const KindButton kKindButtons[6];

// The button of a model kind 1-6; nullptr for any other number.
const KindButton* KindButtonOf(std::uint32_t modelKind);
// The kind button with this control id; nullptr when it is none.
const KindButton* KindButtonWithId(int id);

}  // namespace converter
