// Karvex: converts a 3D Studio scene into a model file of the engine. Its whole
// user interface is the converter dialog; the program ends when the dialog closes.

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/console.h"
#include "common/game_paths.h"
#include "common/host_file.h"
#include "converter/dialog/converter_dialog.h"
#include "converter/dialog/dialog_settings.h"
#include "converter/dialog/qt/converter_window.h"
#include "converter/dialog/qt/qt_platform.h"
#include "converter/dialog/start_up.h"

using namespace common;
using namespace converter;

int main(int argc, char* argv[]) {
  // Answered before the toolkit starts, so that no desktop is needed.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (StandardOption option = FindStandardOption(arguments); option != StandardOption::None) {
    return AnswerStandardOption(option, "karvex", kKarvexUsage, kKarvexDescription, stdout);
  }
  std::string file;
  if (Status parsed = ParseKarvexArguments(arguments, file); !parsed.ok()) {
    std::fprintf(stderr, "%s\n%s\n", parsed.message().c_str(), kKarvexUsage);
    return kKarvexExitUsage;
  }

  QApplication application(argc, argv);
  // Qt takes the desktop's locale; the system's numbers keep their decimal point.
  std::setlocale(LC_NUMERIC, "C");

  QtFileChooser chooser;
  StandardError errors;
  QtMessageSink messages(errors);
  GamePaths paths;
  if (!LoadDialogPaths(paths, messages)) return 1;

  StandardOutput console;
  ConverterDialog logic(paths, chooser, messages, console, DialogSettingsFile());
  ConverterWindow window(logic);
  chooser.SetParent(&window);
  messages.SetParent(&window);
  if (!file.empty()) window.OpenAtStart(file);
  window.exec();
  return 0;
}
