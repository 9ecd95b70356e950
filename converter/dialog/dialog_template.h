#pragma once

#include <cstdint>
#include <span>

#include "common/model_kinds.h"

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
// The kind buttons, 1004 to 1009, as the table of model kinds numbers them.
constexpr int kIdObjectsOnMapKind = common::kModelKinds[0].buttonId;
constexpr int kIdWallKind = common::kModelKinds[1].buttonId;
constexpr int kIdEnemyKind = common::kModelKinds[2].buttonId;
constexpr int kIdDoorKind = common::kModelKinds[3].buttonId;
constexpr int kIdHoleKind = common::kModelKinds[4].buttonId;
constexpr int kIdWindowKind = common::kModelKinds[5].buttonId;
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

}  // namespace converter
