#include "converter/dialog/converter_dialog.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "common/game_paths.h"
#include "common/status.h"
#include "converter/dialog/dialog_text.h"
#include "converter/model/conversion.h"
#include "converter/model/model_file.h"
#include "converter/reader/scene_store.h"

namespace {

constexpr const char* kFilterName = "3D Studio files";
constexpr const char* kFilterPattern = "*.3DS";
constexpr const char* kOneFrameCaption = "ONE/every";
constexpr const char* kEveryFrameCaption = "one/EVERY";
// A typed new size is read from this many characters.
constexpr std::size_t kSizeScanLength = 4;
constexpr float kLargestNewSize = 100000.0f;
constexpr std::size_t kLongestPath = kPathFieldSize - 1;

int AxisOfNewSize(int id) {
  return id - kIdNewSizeX;
}
bool IsNewSizeEdit(int id) {
  return id >= kIdNewSizeX && id < kIdNewSizeX + 3;
}

}  // namespace

ConverterDialog::ConverterDialog(FileChooser& chooser, MessageSink& messages)
    : chooser_(chooser), messages_(messages) {
  for (const ControlTemplate& t : kConverterTemplate.controls) {
    controls_.push_back({t.id, t.kind, t.text, t.x, t.y, t.width, t.height, t.tabStop, t.group,
                         !t.disabled, false, kDefaultInputLimit});
  }

  sceneLoaded_ = 0;
  linkSizes_ = 0;
  for (int axis = 0; axis < 3; ++axis) {
    SetText(kIdOriginalSizeX + axis, "0");
    SetText(kIdNewSizeX + axis, "0");
  }
  SetText(kIdFramesInFileEdit, "0");
  for (const KindButton& button : kKindButtons) {
    Control(button.id).checked = button.id == kIdObjectsOnMapKind;
  }
  Control(kIdBoundingBoxCheck).checked = true;
  Control(kIdOnePerFrameCheck).checked = true;
  Control(kIdLinkSizesCheck).checked = true;
  Control(kIdFramesButton).enabled = false;
}

const DialogControl* ConverterDialog::FindControl(int id) const {
  if (id == kNoControlId) return nullptr;
  for (const DialogControl& control : controls_) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

DialogControl& ConverterDialog::Control(int id) {
  const DialogControl* control = FindControl(id);
  if (control == nullptr) throw std::logic_error("no control " + std::to_string(id));
  return const_cast<DialogControl&>(*control);
}

bool ConverterDialog::Checked(int id) const {
  return FindControl(id)->checked;
}

std::uint32_t ConverterDialog::framesToUse() const {
  return sceneStore.lastFrame;
}

void ConverterDialog::Clicked(int id) {
  if (closed_) return;
  const DialogControl* found = FindControl(id);
  if (found == nullptr || !found->enabled) return;
  DialogControl& clicked = Control(id);
  if (clicked.kind == ControlKind::AutoRadioButton) {
    for (DialogControl& other : controls_) {
      if (other.kind == ControlKind::AutoRadioButton && other.group == clicked.group) {
        other.checked = false;
      }
    }
    clicked.checked = true;
  } else if (clicked.kind == ControlKind::AutoCheckBox) {
    clicked.checked = !clicked.checked;
  }

  if (id == kIdExit) {
    CloseRequested();
  } else if (id == kIdLoadButton) {
    Load();
  } else if (KindButtonWithId(id) != nullptr) {
    ChooseKind(id);
  } else if (id == kIdLinkSizesCheck) {
    linkSizes_ = Checked(kIdLinkSizesCheck) ? 1 : 0;
  } else if (id == kIdFramesButton) {
    ToggleFrames();
  } else if (id == kIdSaveButton) {
    Save();
  }
}

void ConverterDialog::TextEdited(int id, const std::string& text) {
  if (closed_) return;
  const DialogControl* found = FindControl(id);
  if (found == nullptr || !found->enabled || found->kind != ControlKind::Edit) return;
  SetText(id, FirstCharacters(text, found->inputLimit));
}

void ConverterDialog::CloseRequested() {
  closed_ = true;
}

// Setting an edit's text from the program is a change of its text, as typing is:
// the new-size edits react to both.
void ConverterDialog::SetText(int id, const std::string& text) {
  Control(id).text = text;
  if (IsNewSizeEdit(id)) NewSizeEdited(id);
}

void ConverterDialog::SetKindButtonsEnabled(bool enabled) {
  for (const KindButton& button : kKindButtons) Control(button.id).enabled = enabled;
}

void ConverterDialog::ShowOriginalSize() {
  for (int axis = 0; axis < 3; ++axis) {
    SetText(kIdOriginalSizeX + axis, FormatFixed(measure_.originalSize[axis]));
  }
}

void ConverterDialog::End(const ProgramEnd& end) {
  programEnd_ = end;
  exitCode_ = end.exitCode != 0 ? end.exitCode : 1;
  closed_ = true;
  messages_.ShowFatal(end);
}

bool ConverterDialog::ShowMeasure(std::uint32_t framesToUse) {
  ModelMeasure measured = {};
  try {
    if (Status status = MeasureFrames(framesToUse, measured); !status.ok()) {
      messages_.ShowMessage("Cannot measure the model: " + status.message() + ".");
      return false;
    }
  } catch (const ProgramEnd& end) {
    End(end);
    return false;
  }
  measure_ = measured;
  for (int axis = 0; axis < 3; ++axis) {
    Control(kIdNewSizeX + axis).inputLimit = kSizeInputLimit;
    SetText(kIdNewSizeX + axis, FormatFixed(measure_.newSize[axis]));
  }
  return true;
}

void ConverterDialog::Load() {
  // A scene read before is released, also one that had no frames to use. The
  // frames button goes with it: it works only on a loaded scene.
  if (SceneInStore()) sceneStore.Release();
  sceneLoaded_ = 0;
  Control(kIdFramesButton).enabled = false;

  const KindButton* kind = &kKindButtons[0];
  for (const KindButton& button : kKindButtons) {
    if (Checked(button.id)) {
      kind = &button;
      break;
    }
  }
  std::string folder = ModelFolderPath(kind->modelKind);
  if (folder.size() > kLongestPath) {
    messages_.ShowMessage("Cannot load: the model folder " + folder + " is longer than " +
                          std::to_string(kLongestPath) + " characters.");
    return;
  }
  kindFolder_ = folder;
  modelKind_ = static_cast<std::int32_t>(kind->modelKind);

  std::optional<std::string> chosen =
      chooser_.ChooseFile({kindFolder_, kFilterName, kFilterPattern, true});
  if (!chosen || chosen->empty()) return;
  if (chosen->size() > kLongestPath) {
    messages_.ShowMessage("Cannot load " + *chosen + ": the path is longer than " +
                          std::to_string(kLongestPath) + " characters.");
    return;
  }

  sourcePath_ = *chosen;
  // A name of four characters or fewer leaves no model name; the save says so.
  destinationName_.clear();
  (void)DestinationNameOf(sourcePath_, destinationName_);
  SetText(kIdSourceEdit, LastCharacters(sourcePath_, kSourceTailLength));
  SetText(kIdDestinationEdit, destinationName_);
  SetKindButtonsEnabled(false);

  std::uint32_t frames = 0;
  try {
    Status loaded = LoadScene(sourcePath_, frames);
    framesInFile_ = frames;
    if (!loaded.ok()) {
      messages_.ShowMessage("Nothing to convert: " + loaded.message() + ".");
      return;
    }
  } catch (const ProgramEnd& end) {
    End(end);
    return;
  }

  // The frames to use are the scene's lastFrame itself.
  sceneStore.lastFrame = DefaultFramesToUse(kind->modelKind, framesInFile_);
  SetText(kIdFramesInFileEdit, std::to_string(framesInFile_));
  if (!ShowMeasure(sceneStore.lastFrame)) return;
  sceneLoaded_ = 1;
  ShowOriginalSize();

  DialogControl& framesButton = Control(kIdFramesButton);
  framesButton.enabled = true;
  if (sceneStore.lastFrame == 1) framesButton.text = kOneFrameCaption;
  if (sceneStore.lastFrame == framesInFile_) framesButton.text = kEveryFrameCaption;

  linkSizes_ = Checked(kIdLinkSizesCheck) ? 1 : 0;
}

void ConverterDialog::ChooseKind(int id) {
  if (!Checked(id)) return;
  const ModelKind* kind = FindModelKind(KindButtonWithId(id)->modelKind);
  Control(kIdBoundingBoxCheck).checked = kind->coverWithBoundingBox != 0;
  Control(kIdOnePerFrameCheck).checked = kind->oneObjectPerFrame != 0;
}

void ConverterDialog::NewSizeEdited(int id) {
  if (linkSizes_ == 0) return;
  // Cleared while the other two edits change, so that their changes do not run
  // this reaction again.
  linkSizes_ = 0;
  int edited = AxisOfNewSize(id);
  std::optional<float> typed = ScanFloat(Control(id).text.substr(0, kSizeScanLength));
  float from = measure_.originalSize[edited];
  // A zero extent gives no proportion to scale the others by.
  if (typed && *typed > 0.0f && *typed < kLargestNewSize && from != 0.0f && std::isfinite(from)) {
    for (int axis = 0; axis < 3; ++axis) {
      if (axis == edited) continue;
      double size = static_cast<double>(*typed) * measure_.originalSize[axis] / from;
      SetText(kIdNewSizeX + axis, FormatFixed(size));
    }
  }
  linkSizes_ = 1;
}

void ConverterDialog::ToggleFrames() {
  if (sceneLoaded_ == 0) return;
  std::uint32_t frames = sceneStore.lastFrame;
  const char* caption = nullptr;
  if (frames == 1) {
    frames = framesInFile_;
    caption = kEveryFrameCaption;
  } else if (frames == framesInFile_) {
    frames = 1;
    caption = kOneFrameCaption;
  }
  if (!ShowMeasure(frames)) return;
  if (caption != nullptr) Control(kIdFramesButton).text = caption;
  ShowOriginalSize();
}

void ConverterDialog::Save() {
  if (sceneLoaded_ == 0) return;
  if (destinationName_.empty()) {
    messages_.ShowMessage("Cannot save: the file name of " + sourcePath_ +
                          " has nothing before its last four characters, the extension, so the "
                          "model has no name.");
    return;
  }
  std::string path;
  try {
    Status saved =
        SaveModel(kindFolder_, destinationName_, static_cast<std::uint32_t>(modelKind_),
                  Checked(kIdBoundingBoxCheck) ? 1 : 0, sceneStore.lastFrame, measure_, path);
    if (!saved.ok()) {
      messages_.ShowMessage("Cannot save: " + saved.message() + ".");
      return;
    }
  } catch (const ProgramEnd& end) {
    End(end);
    return;
  }
  lastWrittenPath_ = path;
  SetKindButtonsEnabled(true);
}
