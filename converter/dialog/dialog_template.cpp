/*
 * Holds the converter dialog's layout as constant data, with no code that runs. Each row of the
 * table gives a control's id, kind, text, position, size, tab stop, disabled flag and group, and
 * the template at the end joins the rows with the dialog's own number, title, font and size.
 * Static texts share kNoControlId, so an id lookup can't tell them apart. The kind buttons take
 * their captions from kModelKinds by explicit index, because row order differs from kind order:
 * the door button (index 3) stands before the enemy button (index 2).
 */
#include "converter/dialog/dialog_template.h"

namespace converter {

namespace {

using common::kModelKinds;
using K = ControlKind;
// These names fill two neighbouring bool columns of the table, tab stop and then disabled. The
// compiler would accept them swapped, so keep each pair to its own column.
constexpr bool kTab = true;
constexpr bool kNoTab = false;
constexpr bool kOff = true;  // created disabled
// False means enabled, since the column holds the disabled flag: a row with kTab, kOn reads true,
// false.
constexpr bool kOn = false;

// Edits, push buttons and check boxes are tab stops, and so is the first button of
// the kind group: Tab reaches the group there (a front-end moves the stop to the
// checked button, as desktops do) and the arrow keys move within it. The other
// radio buttons and the static texts are not tab stops.
constexpr ControlTemplate kControls[] = {
    {kIdExit, K::DefaultPushButton, "Exit", 138, 170, 50, 14, kTab, kOn, kNoGroup},
    {kNoControlId, K::StaticText, "Source .3ds", 10, 10, 39, 8, kNoTab, kOn, kNoGroup},
    {kIdSourceEdit, K::Edit, "", 15, 20, 105, 14, kTab, kOff, kNoGroup},
    {kNoControlId, K::StaticText, "Destination name(without extension)", 10, 40, 114, 8, kNoTab,
     kOn, kNoGroup},
    {kIdDestinationEdit, K::Edit, "", 15, 50, 105, 14, kTab, kOn, kNoGroup},
    {kIdLoadButton, K::PushButton, "Load 3ds file", 130, 20, 50, 14, kTab, kOn, kNoGroup},
    {kNoControlId, K::StaticText, "Type of the Model:", 185, 10, 60, 8, kNoTab, kOn, kNoGroup},
    {kIdObjectsOnMapKind, K::AutoRadioButton, kModelKinds[0].buttonText, 200, 20, 117, 10, kTab,
     kOn, kKindGroup},
    {kIdWallKind, K::AutoRadioButton, kModelKinds[1].buttonText, 200, 35, 105, 10, kNoTab, kOn,
     kKindGroup},
    {kIdDoorKind, K::AutoRadioButton, kModelKinds[3].buttonText, 200, 65, 77, 10, kNoTab, kOn,
     kKindGroup},
    {kIdEnemyKind, K::AutoRadioButton, kModelKinds[2].buttonText, 200, 50, 123, 10, kNoTab, kOn,
     kKindGroup},
    {kIdHoleKind, K::AutoRadioButton, kModelKinds[4].buttonText, 197, 80, 123, 10, kNoTab, kOn,
     kKindGroup},
    {kIdWindowKind, K::AutoRadioButton, kModelKinds[5].buttonText, 200, 95, 98, 10, kNoTab, kOn,
     kKindGroup},
    {kIdBoundingBoxCheck, K::AutoCheckBox, "Cover with Bounding-box at Collision detection", 15, 70,
     161, 10, kTab, kOn, kNoGroup},
    {kNoControlId, K::StaticText, "Original model size:", 15, 100, 61, 8, kNoTab, kOn, kNoGroup},
    {kIdOriginalSizeX, K::Edit, "0", 80, 95, 25, 14, kTab, kOff, kNoGroup},
    {kNoControlId, K::StaticText, "X", 110, 100, 8, 8, kNoTab, kOn, kNoGroup},
    {kIdOriginalSizeX + 1, K::Edit, "0", 120, 95, 25, 14, kTab, kOff, kNoGroup},
    {kNoControlId, K::StaticText, "Y", 150, 100, 8, 8, kNoTab, kOn, kNoGroup},
    {kIdOriginalSizeX + 2, K::Edit, "0", 160, 95, 25, 14, kTab, kOff, kNoGroup},
    {kNoControlId, K::StaticText, "New model size is:", 15, 130, 59, 8, kNoTab, kOn, kNoGroup},
    {kIdNewSizeX, K::Edit, "0", 80, 125, 25, 14, kTab, kOn, kNoGroup},
    {kNoControlId, K::StaticText, "X", 110, 130, 8, 8, kNoTab, kOn, kNoGroup},
    {kIdNewSizeX + 1, K::Edit, "0", 120, 125, 25, 14, kTab, kOn, kNoGroup},
    {kNoControlId, K::StaticText, "Y", 150, 130, 8, 8, kNoTab, kOn, kNoGroup},
    {kIdNewSizeX + 2, K::Edit, "0", 160, 125, 25, 14, kTab, kOn, kNoGroup},
    {kNoControlId, K::StaticText, "(Specify size in cm-s!)", 95, 145, 68, 8, kNoTab, kOn, kNoGroup},
    {kIdLinkSizesCheck, K::AutoCheckBox, "Modify coordinates automatically linearly", 15, 115, 141,
     10, kTab, kOn, kNoGroup},
    {kNoControlId, K::StaticText, "Frames to use:", 210, 125, 47, 8, kNoTab, kOn, kNoGroup},
    {kIdUnusedRadio, K::AutoRadioButton, "Unused", 200, 110, 41, 10, kNoTab, kOff, kUnusedGroup},
    {kNoControlId, K::StaticText, "Z", 190, 100, 8, 8, kNoTab, kOn, kNoGroup},
    {kNoControlId, K::StaticText, "Z", 190, 130, 8, 8, kNoTab, kOn, kNoGroup},
    {kIdOnePerFrameCheck, K::AutoCheckBox, "Generate 1 object per a frame", 15, 85, 110, 10, kTab,
     kOn, kNoGroup},
    {kNoControlId, K::StaticText, "Frames in the file:", 225, 145, 56, 8, kNoTab, kOn, kNoGroup},
    {kIdFramesInFileEdit, K::Edit, "0", 285, 140, 25, 14, kTab, kOff, kNoGroup},
    {kIdFramesButton, K::PushButton, "Undefined", 260, 120, 50, 14, kTab, kOn, kNoGroup},
    {kIdSaveButton, K::PushButton, "Save mod file", 130, 50, 50, 14, kTab, kOn, kNoGroup},
};

}  // namespace

// The size, 327 by 199, is in the same dialog units as the rows and has to enclose them all. The
// widest reach is the enemy button's, 200 + 123 = 323, and the lowest is Exit's, 170 + 14 = 184,
// so a control moved or added beyond 327 or 199 needs a larger dialog here. The three edits of a
// size row use consecutive ids counted from the X edit, so X, Y and Z are + 0, + 1 and + 2.
const DialogTemplate kConverterTemplate = {
    102, "Karvex", "MS Sans Serif", 8, 327, 199, kControls,
};

}  // namespace converter
