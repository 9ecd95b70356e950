#pragma once

#include <cstdint>

#include "common/game_paths.h"

namespace common {

// The six kinds of model and everything that depends on the kind: the number a
// model file carries, the folder of the data tree that holds its files, the
// converter dialog's button, and what choosing the kind sets. The paths, the model
// file, the dialog and the map builder all read this one table.
struct ModelKind {
  std::uint32_t kind;  // 1-6
  const char* folderName;
  const char* buttonText;
  int buttonId;
  // "Cover with Bounding-box at Collision detection" after the kind is chosen.
  bool coverWithBoundingBox;
  // "Generate 1 object per a frame" after the kind is chosen; no command reads it.
  bool oneObjectPerFrame;
  // A load uses every frame of the file; else one.
  bool everyFrame;
};

constexpr int kModelKindCount = 6;

// In kind order, which is also the order in which a load examines the buttons. The
// folder names are the path pieces of the model folders.
inline constexpr ModelKind kModelKinds[kModelKindCount] = {
    {1, PathPieces[kPieceFirstModelFolder + 0], "Objects on Map(tables, steps,...)", 1004, true,
     true, false},
    {2, PathPieces[kPieceFirstModelFolder + 1], "Wall Models(put on the wall)", 1005, false, true,
     false},
    {3, PathPieces[kPieceFirstModelFolder + 2], "Enemy Models(enemy monsters...)", 1007, true,
     false, true},
    {4, PathPieces[kPieceFirstModelFolder + 3], "Door Models(doors)", 1006, true, false, true},
    {5, PathPieces[kPieceFirstModelFolder + 4], "Hole Models(not door/wnd in wall)", 1008, true,
     true, false},
    {6, PathPieces[kPieceFirstModelFolder + 5], "Window Models(windows)", 1009, true, true, true},
};

// The entry of a kind 1-6, or null.
constexpr const ModelKind* FindModelKind(std::uint32_t kind) {
  if (kind < 1 || kind > static_cast<std::uint32_t>(kModelKindCount)) return nullptr;
  return &kModelKinds[kind - 1];
}

// The kind whose dialog button has this control id, or null.
constexpr const ModelKind* ModelKindOfButton(int id) {
  for (const ModelKind& kind : kModelKinds) {
    if (kind.buttonId == id) return &kind;
  }
  return nullptr;
}

}  // namespace common
