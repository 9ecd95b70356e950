#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"

namespace converter {

// What the converter dialog remembers between runs: the folder the last source
// file came from and the kind the last model was saved as. Kept in a small text
// file of the user's settings folder (DialogSettingsFile).
struct DialogSettings {
  std::string sourceFolder;     // a system path; empty when none is remembered
  std::uint32_t modelKind = 0;  // 1-6; 0 when none is remembered
};

// The environment variable that names another settings file (the tests use it,
// so that they never touch the user's own).
constexpr const char kSettingsVariable[] = "KARVEX_SETTINGS";
// The settings file's name in the user's settings folder.
constexpr const char kSettingsFileName[] = "settings.cfg";
// A settings file longer than this is not one of ours.
constexpr std::int64_t kSettingsFileLimit = 16 * 1024;

// The settings file: the one KARVEX_SETTINGS names, else "settings.cfg" in the
// user's settings folder for Karvex; empty when the host has no such folder.
std::string DialogSettingsFile();

// The settings the file holds. A missing, unreadable or garbage file gives the
// defaults; a kind outside 1-6 and a folder that is not there now are left out.
DialogSettings ReadDialogSettings(const std::string& file);

// Writes the settings to the file (creating its folder), atomically.
common::Status WriteDialogSettings(const std::string& file, const DialogSettings& settings);

}  // namespace converter
