#pragma once

#include <string>

#include "common/status.h"

namespace converter {

// The one rule for a model's name, which the dialog, karvex-convert and the model
// file writer all apply: the model is written as folder\name.mod, so the name must
// name one ordinary file of the kind's folder on every system the data tree is used
// on. A typed ".mod" (in any case) is dropped, as the extension is added anyway.
// Refused: an empty name; \ / : * ? " < > | and control characters; a name made
// only of dots; a leading or trailing space; and the names Windows keeps for
// devices (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any case, alone or before
// an extension). name gets the name to use.
common::Status CheckModelName(const std::string& typed, std::string& name);

}  // namespace converter
