// Karvex on Windows: converts a 3D Studio scene into a model file of the engine.
// Its whole user interface is the converter dialog; the program ends when the
// dialog closes.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/console.h"
#include "common/game_paths.h"
#include "common/host_file.h"
#include "converter/dialog/converter_dialog.h"
#include "converter/dialog/dialog_settings.h"
#include "converter/dialog/start_up.h"
#include "converter/dialog/win32/converter_window.h"
#include "converter/dialog/win32/win32_platform.h"

using namespace common;
using namespace converter;

int main(int argc, char** argv) {
  // Answered before any window is made: where the caller sent standard output, or
  // in the console it was started from, or in a message box.
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  if (StandardOption option = FindStandardOption(arguments); option != StandardOption::None) {
    ShowConsoleText(StandardAnswer(option, "karvex", kKarvexUsage, kKarvexDescription), "Karvex");
    return 0;
  }
  // Explorer starts the program with the file dropped on it.
  std::string file;
  if (Status parsed = ParseKarvexArguments(arguments, file); !parsed.ok()) {
    ShowConsoleError(parsed.message() + "\n" + kKarvexUsage + "\n", "Karvex");
    return kKarvexExitUsage;
  }

  UseThemedControls();

  OwnerWindow owner;
  StandardError errors;
  Win32FileChooser chooser(owner, errors);
  Win32MessageSink messages(owner, errors);
  GamePaths paths;
  if (!LoadDialogPaths(paths, messages)) return 1;

  StandardOutput console;
  ConverterDialog logic(paths, chooser, messages, console, DialogSettingsFile());
  Win32ConverterWindow window(logic, owner);
  window.OpenAtStart(file);
  Status shown = window.Run(GetModuleHandleW(nullptr));
  if (!shown.ok()) {
    messages.ShowMessage(shown.message());
    return 1;
  }
  return 0;
}
