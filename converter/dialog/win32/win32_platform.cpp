#include "converter/dialog/win32/win32_platform.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <vector>

#include "common/host_file.h"
#include "converter/dialog/dialog_template.h"
#include "converter/dialog/win32/choice_dialog.h"
#include "converter/dialog/win32/wide_text.h"

using common::HostPath;

namespace converter {

namespace {

// Room for the longest path Windows knows. A path too long for the system is
// still taken, so the dialog can say so.
constexpr std::size_t kChosenPathRoom = 32768;

int ShowBox(HWND owner, const std::string& text, UINT buttonsAndIcon) {
  std::wstring caption = WideFromUtf8(kConverterTemplate.caption);
  return MessageBoxW(owner, WideFromUtf8(text).c_str(), caption.c_str(), buttonsAndIcon);
}

}  // namespace

void UseThemedControls() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
}

std::optional<std::string> Win32FileChooser::ChooseFile(const FileRequest& request) {
  // Each filter entry's caption and pattern, then the empty entry that ends the list.
  std::wstring filter;
  const auto addFilter = [&filter](const std::string& name, const std::string& pattern) {
    filter += WideFromUtf8(FilterCaption(name, pattern));
    filter.push_back(L'\0');
    filter += WideFromUtf8(pattern);
    filter.push_back(L'\0');
  };
  addFilter(request.filterName, request.pattern);
  for (const FileFilter& other : request.otherFilters) addFilter(other.name, other.pattern);
  std::wstring folder = WideFromUtf8(HostPath(request.initialFolder));
  std::vector<wchar_t> chosen(kChosenPathRoom, L'\0');

  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_.handle;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = static_cast<DWORD>(chosen.size());
  dialog.lpstrInitialDir = folder.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (request.mustExist) dialog.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&dialog)) {
    // Zero: the user cancelled. Anything else: the dialog could not be shown.
    if (DWORD error = CommDlgExtendedError(); error != 0) {
      char text[80];
      std::snprintf(text, sizeof text, "The file-open dialog cannot be shown (error 0x%lx).",
                    static_cast<unsigned long>(error));
      log_.Print("%s\n", text);
      log_.Flush();
      ShowBox(owner_.handle, text, MB_OK | MB_ICONWARNING);
    }
    return std::nullopt;
  }
  return Utf8FromWide(chosen.data());
}

namespace {

// Standard output or standard error, as ShowConsoleText and ShowConsoleError use it.
void ShowOnConsole(const std::string& text, const char* caption, DWORD standardHandle,
                   std::FILE* stream, UINT icon) {
  const HANDLE given = GetStdHandle(standardHandle);
  const bool redirected =
      given != nullptr && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN;
  std::FILE* console = nullptr;
  if (redirected) {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
  } else if (AttachConsole(ATTACH_PARENT_PROCESS) &&
             freopen_s(&console, "CONOUT$", "w", stream) == 0) {
    // The prompt has already printed its next prompt line; begin on a line of our own.
    std::fputs(("\n" + text).c_str(), stream);
    std::fflush(stream);
  } else {
    MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(caption).c_str(), MB_OK | icon);
  }
}

}  // namespace

void ShowConsoleText(const std::string& text, const char* caption) {
  ShowOnConsole(text, caption, STD_OUTPUT_HANDLE, stdout, MB_ICONINFORMATION);
}

void ShowConsoleError(const std::string& text, const char* caption) {
  ShowOnConsole(text, caption, STD_ERROR_HANDLE, stderr, MB_ICONWARNING);
}

void Win32MessageSink::ShowMessage(const std::string& text) {
  log_.Write(text + "\n");
  log_.Flush();
  ShowBox(owner_.handle, text, MB_OK | MB_ICONWARNING);
}

void Win32MessageSink::ShowNote(const std::string& text) {
  ShowBox(owner_.handle, text, MB_OK | MB_ICONINFORMATION);
}

std::optional<std::size_t> Win32MessageSink::ChooseOne(const std::string& question,
                                                       const std::vector<std::string>& choices) {
  return ShowChoiceDialog(owner_.handle, kConverterTemplate.caption, question, choices);
}

bool Win32MessageSink::AskYesNo(const std::string& question) {
  // No is the default answer, as in the desktop front-end.
  return ShowBox(owner_.handle, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace converter
