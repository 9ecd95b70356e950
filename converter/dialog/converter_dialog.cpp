#include "converter/dialog/converter_dialog.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "converter/dialog/dialog_text.h"
#include "converter/dialog/guarded_step.h"
#include "converter/model/model_file.h"

using common::Console;
using common::GamePaths;
using common::kPathFieldSize;
using common::Status;

namespace converter {

namespace {

// Every scene file the converter reads, then each kind alone.
constexpr const char* kFilterName = "3D scenes";
constexpr const char* kFilterPattern = "*.3ds;*.gltf;*.glb";
const std::vector<FileFilter> kOtherFilters = {
    {"3D Studio files", "*.3ds"}, {"glTF files", "*.gltf"}, {"glTF binary files", "*.glb"}};
constexpr const char* kOneFrameCaption = "ONE/every";
constexpr const char* kEveryFrameCaption = "one/EVERY";
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
constexpr std::size_t kLongestPath = kPathFieldSize - 1;

int AxisOfNewSize(int id) {
  return id - kIdNewSizeX;
}
bool IsNewSizeEdit(int id) {
  return id >= kIdNewSizeX && id < kIdNewSizeX + 3;
}

// "Cannot load FILE: what is wrong." The converter's own reasons mostly start with
// the file already.
std::string CannotLoad(const std::string& path, const std::string& reason) {
  if (reason.rfind(path, 0) == 0) return "Cannot load " + reason + ".";
  return "Cannot load " + path + ": " + reason + ".";
}

}  // namespace

ConverterDialog::ConverterDialog(const GamePaths& paths, FileChooser& chooser,
                                 MessageSink& messages, Console& console)
    : paths_(paths),
      chooser_(chooser),
      messages_(messages),
      console_(console),
      conversion_(console) {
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
  if (id == kIdDestinationEdit) destinationName_ = Control(id).text;
  if (IsNewSizeEdit(id)) {
    sizesTyped_ = true;
    NewSizeEdited(id);
  }
}

void ConverterDialog::EnterPressed(int id) {
  if (closed_) return;
  const DialogControl* found = FindControl(id);
  if (found == nullptr || !found->enabled || !IsNewSizeEdit(id)) return;
  sizesTyped_ = true;
  NewSizeEdited(id);
}

void ConverterDialog::CloseRequested() {
  closed_ = true;
}

// Texts the program sets run no reaction: only the user's typing does.
void ConverterDialog::SetText(int id, const std::string& text) {
  Control(id).text = text;
}

void ConverterDialog::SetKindButtonsEnabled(bool enabled) {
  for (const KindButton& button : kKindButtons) Control(button.id).enabled = enabled;
}

void ConverterDialog::ShowOriginalSize() {
  for (int axis = 0; axis < 3; ++axis) {
    SetText(kIdOriginalSizeX + axis, FormatFixed(measure_.originalSize[axis]));
  }
}

// The three texts come from one measure, so they are in proportion already: what
// they show is what a save writes.
void ConverterDialog::ShowNewSize() {
  for (int axis = 0; axis < 3; ++axis) {
    Control(kIdNewSizeX + axis).inputLimit = kSizeInputLimit;
    SetText(kIdNewSizeX + axis, FormatFixed(measure_.newSize[axis]));
  }
  sizesTyped_ = false;
}

void ConverterDialog::ClearSceneFields() {
  sourcePath_.clear();
  destinationName_.clear();
  framesInFile_ = 0;
  measure_ = {};
  staticScene_ = false;
  sizesTyped_ = false;
  SetText(kIdSourceEdit, "");
  SetText(kIdDestinationEdit, "");
  for (int axis = 0; axis < 3; ++axis) {
    SetText(kIdOriginalSizeX + axis, "0");
    Control(kIdNewSizeX + axis).inputLimit = kDefaultInputLimit;
    SetText(kIdNewSizeX + axis, "0");
  }
  SetText(kIdFramesInFileEdit, "0");
  DialogControl& framesButton = Control(kIdFramesButton);
  framesButton.enabled = false;
  for (const ControlTemplate& t : kConverterTemplate.controls) {
    if (t.id == kIdFramesButton) framesButton.text = t.text;
  }
}

void ConverterDialog::LoadFailed(const std::string& message) {
  conversion_.ReleaseScene();
  sceneLoaded_ = 0;
  ClearSceneFields();
  SetKindButtonsEnabled(true);
  messages_.ShowMessage(message);
}

Status ConverterDialog::ShowMeasure(std::uint32_t framesToUse) {
  ModelMeasure measured = {};
  if (Status status = RunGuardedStep(
          console_, [&] { return conversion_.MeasureFrames(framesToUse, measured); });
      !status.ok()) {
    return status;
  }
  framesToUse_ = framesToUse;
  measure_ = measured;
  ShowNewSize();
  return Status::Ok();
}

void ConverterDialog::Load() {
  // The scene read before goes first, also one that had no frames to use, and with
  // it everything shown of it: until this load succeeds, nothing can be saved.
  conversion_.ReleaseScene();
  sceneLoaded_ = 0;
  ClearSceneFields();
  SetKindButtonsEnabled(true);

  const KindButton* kind = &kKindButtons[0];
  for (const KindButton& button : kKindButtons) {
    if (Checked(button.id)) {
      kind = &button;
      break;
    }
  }
  std::string folder = ModelFolderPath(paths_, kind->modelKind);
  if (folder.size() > kLongestPath) {
    messages_.ShowMessage("Cannot load: the model folder " + folder + " is longer than " +
                          std::to_string(kLongestPath) + " characters.");
    return;
  }
  kindFolder_ = folder;
  modelKind_ = static_cast<std::int32_t>(kind->modelKind);

  std::optional<std::string> chosen =
      chooser_.ChooseFile({kindFolder_, kFilterName, kFilterPattern, true, kOtherFilters});
  if (!chosen || chosen->empty()) return;
  if (chosen->size() > kLongestPath) {
    messages_.ShowMessage("Cannot load " + *chosen + ": the path is longer than " +
                          std::to_string(kLongestPath) + " characters.");
    return;
  }

  sourcePath_ = *chosen;
  // A name of four characters or fewer leaves the name empty: the user types one.
  (void)DestinationNameOf(sourcePath_, destinationName_);
  SetText(kIdSourceEdit, LastCharacters(sourcePath_, kSourceTailLength));
  SetText(kIdDestinationEdit, destinationName_);
  SetKindButtonsEnabled(false);

  std::uint32_t frames = 0;
  const std::string path = sourcePath_;
  Status loaded = RunGuardedStep(console_, [&] { return conversion_.LoadScene(path, frames); });
  // A glTF file of several animations: the user picks one before it is measured.
  const std::vector<std::string>& animations = conversion_.AnimationNames();
  if (animations.size() > 1 && !conversion_.sceneChoices().animation &&
      (loaded.ok() || conversion_.SceneWithoutFrames())) {
    const std::optional<std::size_t> picked =
        messages_.ChooseOne("Which animation of " + path + " do you want to convert?", animations);
    if (!picked || *picked >= animations.size()) {
      LoadFailed("Nothing to convert: no animation of " + path + " was chosen.");
      return;
    }
    const std::size_t index = *picked;
    loaded = RunGuardedStep(console_, [&] { return conversion_.UseAnimation(index, frames); });
  }
  if (!loaded.ok()) {
    if (!conversion_.SceneWithoutFrames()) {
      LoadFailed(CannotLoad(path, loaded.message()));
      return;
    }
    if (!messages_.AskYesNo(loaded.message() +
                            ". Convert it as a static model of one frame, each object where "
                            "the file places it?")) {
      LoadFailed("Nothing to convert: " + loaded.message() + ".");
      return;
    }
    frames = conversion_.UseStaticScene();
    staticScene_ = true;
  }
  framesInFile_ = frames;

  framesToUse_ = DefaultFramesToUse(kind->modelKind, framesInFile_);
  if (Status measured = ShowMeasure(framesToUse_); !measured.ok()) {
    LoadFailed(CannotLoad(path, measured.message()));
    return;
  }
  SetText(kIdFramesInFileEdit, std::to_string(framesInFile_));
  sceneLoaded_ = 1;
  ShowOriginalSize();

  DialogControl& framesButton = Control(kIdFramesButton);
  framesButton.enabled = true;
  if (framesToUse_ == 1) framesButton.text = kOneFrameCaption;
  if (framesToUse_ == framesInFile_) framesButton.text = kEveryFrameCaption;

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
  std::optional<float> typed = ParseNewSize(Control(id).text);
  float from = measure_.originalSize[edited];
  // A zero extent gives no proportion to scale the others by.
  if (typed && from != 0.0f && std::isfinite(from)) {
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
  std::uint32_t frames = framesToUse_;
  const char* caption = nullptr;
  if (frames == 1) {
    frames = framesInFile_;
    caption = kEveryFrameCaption;
  } else if (frames == framesInFile_) {
    frames = 1;
    caption = kOneFrameCaption;
  }
  if (Status measured = ShowMeasure(frames); !measured.ok()) {
    messages_.ShowMessage("Cannot measure the model: " + measured.message() + ".");
    return;
  }
  if (caption != nullptr) Control(kIdFramesButton).text = caption;
  ShowOriginalSize();
}

Status ConverterDialog::MeasureToSave(ModelMeasure& measure) const {
  measure = measure_;
  if (!sizesTyped_) return Status::Ok();
  for (int axis = 0; axis < 3; ++axis) {
    const std::string& text = FindControl(kIdNewSizeX + axis)->text;
    std::optional<float> size = ParseNewSize(text);
    // A model flat along an axis keeps the 0 that the linked sizes give that axis.
    if (!size && measure_.originalSize[axis] == 0.0f && ParseDecimal(text) == 0.0f) size = 0.0f;
    if (!size) {
      return Status::Error(std::string("the new model size ") + kAxisNames[axis] + ", \"" + text +
                           "\", is not a size in centimetres above 0 and below 100000");
    }
    measure.newSize[axis] = *size;
  }
  return Status::Ok();
}

void ConverterDialog::Save() {
  if (sceneLoaded_ == 0) return;
  // Whatever the save gives, the kind can be changed for the next load.
  SetKindButtonsEnabled(true);
  if (Status name = CheckModelName(destinationName_); !name.ok()) {
    messages_.ShowMessage("Cannot save: " + name.message() +
                          ". Type the model's name into \"Destination name(without "
                          "extension)\".");
    return;
  }
  ModelMeasure measure = {};
  if (Status sizes = MeasureToSave(measure); !sizes.ok()) {
    messages_.ShowMessage("Cannot save: " + sizes.message() + ".");
    return;
  }
  std::string path;
  Status saved = RunGuardedStep(console_, [&] {
    return conversion_.SaveModel(kindFolder_, destinationName_,
                                 static_cast<std::uint32_t>(modelKind_),
                                 Checked(kIdBoundingBoxCheck) ? 1 : 0, framesToUse_, measure, path);
  });
  if (!saved.ok()) {
    messages_.ShowMessage("Cannot save: " + saved.message() + ".");
    return;
  }
  lastWrittenPath_ = path;
  messages_.ShowNote("Saved the model as " + FullHostPath(path) + ".");
}

}  // namespace converter
