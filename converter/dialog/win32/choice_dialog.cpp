/*
 * Asks the user to pick one entry from a list in a modal Windows dialog whose template is built in
 * memory instead of coming from a resource. The template is written word by word in the order
 * Windows reads it, then handed over together with the question and the choices. The dialog
 * procedure fills the list at the start and ends the dialog with the picked position plus one,
 * which leaves zero for a cancel. The caller takes the one off again.
 */
#include "converter/dialog/win32/choice_dialog.h"

#include <cstdint>
#include <cstring>

#include "converter/dialog/win32/wide_text.h"

namespace converter {

namespace {

constexpr WORD kIdQuestion = 100;
constexpr WORD kIdList = 101;
constexpr WORD kClassButton = 0x0080;
constexpr WORD kClassStatic = 0x0082;
constexpr WORD kClassListBox = 0x0083;

// The words of an in-memory dialog template, each item aligned as Windows wants.
class TemplateWords {
 public:
  void Word(WORD value) { words_.push_back(value); }
  // The low word goes first, as a DWORD lies in memory on Windows.
  void Dword(DWORD value) {
    Word(static_cast<WORD>(value & 0xFFFF));
    Word(static_cast<WORD>(value >> 16));
  }
  void Text(const std::wstring& text) {
    for (wchar_t c : text) Word(static_cast<WORD>(c));
    Word(0);
  }
  // Each item must start on a DWORD boundary, counted from the start of the template. The OK
  // button takes 15 words (11 fixed, 3 for its text, 1 for creation data), so one zero word
  // follows before Cancel.
  void AlignToDword() {
    if (words_.size() % 2 != 0) Word(0);
  }
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD windowClass,
            const std::wstring& title) {
    AlignToDword();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);  // extended style
    for (short value : {x, y, cx, cy}) Word(static_cast<WORD>(value));
    Word(id);
    // 0xFFFF announces that the next word is a predefined window class number, not the first
    // letter of a class name.
    Word(0xFFFF);
    Word(windowClass);
    Text(title);
    Word(0);  // no creation data
  }
  const WORD* data() const { return words_.data(); }

 private:
  std::vector<WORD> words_;
};

// Reaches the dialog procedure through lParam. It points to the caller's choices, which stay alive
// because the dialog is modal.
struct ChoiceState {
  const std::vector<std::string>* choices;
  std::wstring question;
};

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* state = reinterpret_cast<const ChoiceState*>(lParam);
      SetDlgItemTextW(dialog, kIdQuestion, state->question.c_str());
      HWND list = GetDlgItem(dialog, kIdList);
      for (const std::string& choice : *state->choices) {
        // The list has no sort style, so entries keep the order of choices and a list position is
        // also an index into them. The temporary wide string lives until SendMessageW returns.
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(choice).c_str()));
      }
      SendMessageW(list, LB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      // A double click counts as OK. The list reports it only because its style has LBS_NOTIFY.
      const bool picked = id == IDOK || (id == kIdList && HIWORD(wParam) == LBN_DBLCLK);
      if (picked) {
        const LRESULT selected = SendDlgItemMessageW(dialog, kIdList, LB_GETCURSEL, 0, 0);
        // The third entry has position 2 and ends the dialog with 3. OK with nothing selected ends
        // it with 0, like a cancel.
        EndDialog(dialog, selected == LB_ERR ? 0 : selected + 1);
        return TRUE;
      }
      // Escape and the close box arrive here as well, since Windows sends them as IDCANCEL.
      if (id == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

std::optional<std::size_t> ShowChoiceDialog(HWND owner, const std::string& caption,
                                            const std::string& question,
                                            const std::vector<std::string>& choices) {
  TemplateWords words;
  words.Dword(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  words.Dword(0);  // extended style
  // Must equal the number of Item calls below, because Windows reads exactly that many items.
  words.Word(4);   // items
  for (short value : {0, 0, 220, 150}) words.Word(static_cast<WORD>(value));
  words.Word(0);  // no menu
  words.Word(0);  // the standard dialog class
  words.Text(WideFromUtf8(caption));
  // Point size and font name are present because of DS_SETFONT, and must follow the caption
  // directly.
  words.Word(8);
  words.Text(L"MS Shell Dlg");
  words.Item(SS_LEFT, 7, 7, 206, 24, kIdQuestion, kClassStatic, L"");
  words.Item(LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 34, 206, 88, kIdList,
             kClassListBox, L"");
  words.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 128, 50, 14, IDOK, kClassButton, L"OK");
  words.Item(BS_PUSHBUTTON | WS_TABSTOP, 163, 128, 50, 14, IDCANCEL, kClassButton, L"Cancel");

  ChoiceState state{&choices, WideFromUtf8(question)};
  const INT_PTR result = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), owner, ChoiceProc,
      reinterpret_cast<LPARAM>(&state));
  // Zero is a cancel and -1 a dialog that could not be created; both give nothing. The upper bound
  // keeps the index within choices.
  if (result <= 0 || static_cast<std::size_t>(result) > choices.size()) return std::nullopt;
  return static_cast<std::size_t>(result - 1);
}

}  // namespace converter
