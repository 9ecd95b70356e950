#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace converter {

// A small modal dialog: the question, a list of the choices (the first selected),
// OK and Cancel. Gives the chosen index, or nothing when cancelled. The template is
// built in memory: the dialog has no resource of its own.
std::optional<std::size_t> ShowChoiceDialog(HWND owner, const std::string& caption,
                                            const std::string& question,
                                            const std::vector<std::string>& choices);

}  // namespace converter
