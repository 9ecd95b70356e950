#include "converter/dialog/headless.h"

#include <cstdio>

std::optional<std::string> PresetChooser::ChooseFile(const FileRequest& request) {
  requests_.push_back(request);
  return path_;
}

void ConsoleMessages::ShowMessage(const std::string& text) {
  shown_.push_back(text);
  std::fprintf(stderr, "%s\n", text.c_str());
}

void ConsoleMessages::ShowFatal(const ProgramEnd& end) {
  shown_.push_back(end.reason);
  std::fputs(end.consoleText.c_str(), stdout);
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", end.reason.c_str());
}
