#include "converter/dialog/converter_dialog.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "common/host_file.h"
#include "converter/dialog/dialog_text.h"
#include "converter/dialog/guarded_step.h"
#include "converter/model/model_file.h"

using common::Console;
using common::GamePaths;
using common::kModelKinds;
using common::kPathFieldSize;
using common::ModelKind;
using common::ModelKindOfButton;
using common::Status;

namespace converter {

namespace {

// Every scene file the converter reads, then each kind alone.
constexpr const char* kFilterName = "3D scenes";
constexpr const char* kFilterPattern = "*.3ds;*.gltf;*.glb";
const std::vector<FileFilter> kOtherFilters = {
    {"3D Studio files", "*.3ds"}, {"glTF files", "*.gltf"}, {"glTF binary files", "*.glb"}};
// The word in capitals is the choice now in force, so the caption has to change together with
// framesToUse_.
constexpr const char* kOneFrameCaption = "ONE/every";
constexpr const char* kEveryFrameCaption = "one/EVERY";
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
constexpr std::size_t kLongestPath = kPathFieldSize - 1;

// Gives the index into the measure's size arrays: 1016 - 1015 = 1, the Y axis. The id must have
// passed IsNewSizeEdit, or the index falls outside the three axes.
int AxisOfNewSize(int id) {
  return id - kIdNewSizeX;
}
bool IsNewSizeEdit(int id) {
  return id >= kIdNewSizeX && id < kIdNewSizeX + 3;
}

bool IsFolder(const std::string& systemPath) {
  std::error_code error;
  return std::filesystem::is_directory(common::FileSystemPath(systemPath), error);
}

// Whatever the spelling (case on Windows, separators, links): the same folder.
bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(common::FileSystemPath(a), common::FileSystemPath(b), error);
}

// The folder of a chosen file; a drive's or the system's root keeps its separator.
// Empty for a bare file name.
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return std::string();
  if (separator == 0 || path[separator - 1] == ':') return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

}  // namespace

ConverterDialog::ConverterDialog(const GamePaths& paths, FileChooser& chooser,
                                 MessageSink& messages, Console& console, std::string settingsFile)
    : paths_(paths),
      chooser_(chooser),
      messages_(messages),
      console_(console),
      conversion_(console),
      settingsFile_(std::move(settingsFile)) {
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
  for (const ModelKind& kind : kModelKinds) {
    Control(kind.buttonId).checked = kind.buttonId == kIdObjectsOnMapKind;
  }
  Control(kIdBoundingBoxCheck).checked = true;
  Control(kIdOnePerFrameCheck).checked = true;
  Control(kIdLinkSizesCheck).checked = true;
  Control(kIdFramesButton).enabled = false;

  settings_ = ReadDialogSettings(settingsFile_);
  // The kind last saved with is checked as a click checks it, with its check boxes.
  if (const ModelKind* kind = common::FindModelKind(settings_.modelKind)) Clicked(kind->buttonId);
}

const DialogControl* ConverterDialog::FindControl(int id) const {
  // Static texts share this id, so a search for it would return whichever of them comes first.
  if (id == kNoControlId) return nullptr;
  for (const DialogControl& control : controls_) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// For ids that must exist: an unknown one is a programming error and throws. Casting const away is
// allowed because controls_ itself is not const and this method is not either.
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
  } else if (ModelKindOfButton(id) != nullptr) {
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
    lastTypedSize_ = id;
    NewSizeEdited(id);
  }
}

void ConverterDialog::EnterPressed(int id) {
  if (closed_) return;
  const DialogControl* found = FindControl(id);
  if (found == nullptr || !found->enabled || !IsNewSizeEdit(id)) return;
  sizesTyped_ = true;
  lastTypedSize_ = id;
  NewSizeEdited(id);
}

void ConverterDialog::CloseRequested() {
  if (closed_) return;
  // A model loaded and never saved is not thrown away without a word.
  if (unsavedLoad_ && !messages_.AskYesNo("The model of " + sourcePath_ +
                                          " was not saved. Exit without saving it?")) {
    return;
  }
  closed_ = true;
}

void ConverterDialog::OpenFile(const std::string& path) {
  if (closed_ || path.empty()) return;
  const std::string folder = ModelFolderPath(paths_, CheckedKind().kind);
  if (folder.size() > kLongestPath) {
    messages_.ShowMessage("Cannot load: the model folder " + folder + " is longer than " +
                          std::to_string(kLongestPath) + " characters.");
    return;
  }
  LoadChosenFile(path, folder);
}

void ConverterDialog::FilesDropped(const std::vector<std::string>& paths) {
  if (closed_ || paths.empty()) return;
  if (paths.size() > 1) {
    messages_.ShowMessage("Drop one file at a time: " + std::to_string(paths.size()) +
                          " files were dropped.");
    return;
  }
  OpenFile(paths.front());
}

// Texts the program sets run no reaction: only the user's typing does.
void ConverterDialog::SetText(int id, const std::string& text) {
  Control(id).text = text;
}

void ConverterDialog::SetKindButtonsEnabled(bool enabled) {
  for (const ModelKind& kind : kModelKinds) Control(kind.buttonId).enabled = enabled;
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
  // The edits now show the measure itself, so a save can take the measured numbers directly
  // instead of parsing their formatted texts.
  sizesTyped_ = false;
}

void ConverterDialog::ClearSceneFields() {
  sourcePath_.clear();
  destinationName_.clear();
  framesInFile_ = 0;
  measure_ = {};
  staticScene_ = false;
  sizesTyped_ = false;
  lastTypedSize_ = 0;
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
  unsavedLoad_ = false;
  ClearSceneFields();
  SetKindButtonsEnabled(true);
  if (!message.empty()) messages_.ShowMessage(message);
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
  if (sizesTyped_) {
    KeepTypedSizes();
  } else {
    ShowNewSize();
  }
  return Status::Ok();
}

// The sizes the user typed stay: with the sizes linked, the two that follow the
// size typed last are worked out again from the new original size.
void ConverterDialog::KeepTypedSizes() {
  if (linkSizes_ != 0 && IsNewSizeEdit(lastTypedSize_)) NewSizeEdited(lastTypedSize_);
}

void ConverterDialog::Load() {
  // Until a file is chosen that can be read, nothing changes: a cancelled file
  // dialog keeps the scene loaded before, and all that the dialog shows of it.
  const std::string folder = ModelFolderPath(paths_, CheckedKind().kind);
  if (folder.size() > kLongestPath) {
    messages_.ShowMessage("Cannot load: the model folder " + folder + " is longer than " +
                          std::to_string(kLongestPath) + " characters.");
    return;
  }
  std::optional<std::string> chosen =
      chooser_.ChooseFile({LoadFolder(), kFilterName, kFilterPattern, true, kOtherFilters});
  if (!chosen || chosen->empty()) return;
  LoadChosenFile(*chosen, folder);
}

// Sources kept elsewhere than the data tree are looked for where the last one was;
// sources kept in the model folders (one folder per kind) in the checked kind's
// folder, as a change of kind then asks for.
std::string ConverterDialog::LoadFolder() const {
  const std::string kindFolder = ModelFolderPath(paths_, CheckedKind().kind);
  const std::string& source = settings_.sourceFolder;
  if (source.empty() || !IsFolder(source)) return kindFolder;
  for (const ModelKind& kind : kModelKinds) {
    if (SameFolder(source, ModelFolderPath(paths_, kind.kind))) return kindFolder;
  }
  return source;
}

void ConverterDialog::LoadChosenFile(const std::string& chosen, const std::string& folder) {
  if (chosen.size() > kLongestPath) {
    messages_.ShowMessage("Cannot load " + chosen + ": the path is longer than " +
                          std::to_string(kLongestPath) + " characters.");
    return;
  }
  // The next file is looked for beside this one, also when this one cannot be read.
  if (std::string source = FolderOf(chosen); !source.empty()) {
    settings_.sourceFolder = std::move(source);
    WriteSettings();
  }

  // The scene read before goes now, also one that had no frames to use, and with
  // it everything shown of it: until this load succeeds, nothing can be saved.
  conversion_.ReleaseScene();
  sceneLoaded_ = 0;
  ClearSceneFields();
  SetKindButtonsEnabled(true);
  kindFolder_ = folder;
  modelKind_ = static_cast<std::int32_t>(CheckedKind().kind);

  sourcePath_ = chosen;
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
      LoadFailed(CannotLoadText(path, loaded.message()));
      return;
    }
    if (!messages_.AskYesNo(loaded.message() +
                            ". Convert it as a static model of one frame, each object where "
                            "the file places it?")) {
      // The user has just said No: no second box tells it again.
      LoadFailed(std::string());
      return;
    }
    frames = conversion_.UseStaticScene();
    staticScene_ = true;
  }
  framesInFile_ = frames;

  const std::uint32_t framesToUse =
      DefaultFramesToUse(static_cast<std::uint32_t>(modelKind_), framesInFile_);
  if (Status measured = ShowMeasure(framesToUse); !measured.ok()) {
    LoadFailed(CannotLoadText(path, measured.message()));
    return;
  }
  SetText(kIdFramesInFileEdit, std::to_string(framesInFile_));
  sceneLoaded_ = 1;
  unsavedLoad_ = true;
  ShowOriginalSize();
  Control(kIdFramesButton).enabled = true;
  ShowFramesCaption();

  linkSizes_ = Checked(kIdLinkSizesCheck) ? 1 : 0;
}

// The kind checked now is the kind a save writes: a click sets the kind's check
// boxes, as before a load, and with a scene loaded also its frames to use.
void ConverterDialog::ChooseKind(int id) {
  if (!Checked(id)) return;
  const ModelKind& kind = *ModelKindOfButton(id);
  Control(kIdBoundingBoxCheck).checked = kind.coverWithBoundingBox;
  Control(kIdOnePerFrameCheck).checked = kind.oneObjectPerFrame;
  if (sceneLoaded_ == 0) return;
  if (Status used = UseCheckedKind(); !used.ok()) {
    messages_.ShowMessage("Cannot save as this kind: " + used.message() + ".");
  }
  const std::uint32_t frames = DefaultFramesToUse(kind.kind, framesInFile_);
  if (frames != framesToUse_) UseFrames(frames);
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
      // Scales by typed / original, in double. With an original size of 200, 100, 50 and 400 typed
      // for X, Y becomes 400 * 100 / 200 = 200 and Z becomes 400 * 50 / 200 = 100.
      double size = static_cast<double>(*typed) * measure_.originalSize[axis] / from;
      SetText(kIdNewSizeX + axis, FormatFixed(size));
    }
  }
  linkSizes_ = 1;
}

void ConverterDialog::ToggleFrames() {
  if (sceneLoaded_ == 0) return;
  if (framesToUse_ == 1) {
    UseFrames(framesInFile_);
  } else if (framesToUse_ == framesInFile_) {
    UseFrames(1);
  }
}

void ConverterDialog::UseFrames(std::uint32_t frames) {
  if (Status measured = ShowMeasure(frames); !measured.ok()) {
    messages_.ShowMessage("Cannot measure the model: " + measured.message() + ".");
    return;
  }
  ShowFramesCaption();
  ShowOriginalSize();
}

// One frame shows "ONE/every", every frame "one/EVERY"; a file of one frame uses
// both at once and shows "one/EVERY".
void ConverterDialog::ShowFramesCaption() {
  DialogControl& framesButton = Control(kIdFramesButton);
  if (framesToUse_ == 1) framesButton.text = kOneFrameCaption;
  if (framesToUse_ == framesInFile_) framesButton.text = kEveryFrameCaption;
}

const ModelKind& ConverterDialog::CheckedKind() const {
  for (const ModelKind& kind : kModelKinds) {
    if (Checked(kind.buttonId)) return kind;
  }
  return kModelKinds[0];
}

Status ConverterDialog::UseCheckedKind() {
  const std::uint32_t kind = CheckedKind().kind;
  std::string folder = ModelFolderPath(paths_, kind);
  if (folder.size() > kLongestPath) {
    return Status::Error("the model folder " + folder + " is longer than " +
                         std::to_string(kLongestPath) + " characters");
  }
  kindFolder_ = std::move(folder);
  modelKind_ = static_cast<std::int32_t>(kind);
  return Status::Ok();
}

std::optional<float> ConverterDialog::TypedSize(int axis) const {
  const std::string& text = FindControl(kIdNewSizeX + axis)->text;
  std::optional<float> size = ParseNewSize(text);
  // A model flat along an axis keeps the 0 that the linked sizes give that axis.
  if (!size && measure_.originalSize[axis] == 0.0f && ParseDecimal(text) == 0.0f) size = 0.0f;
  return size;
}

Status ConverterDialog::MeasureToSave(ModelMeasure& measure) const {
  measure = measure_;
  if (!sizesTyped_) return Status::Ok();
  float typed[3] = {};
  for (int axis = 0; axis < 3; ++axis) {
    const std::optional<float> size = TypedSize(axis);
    if (!size) {
      return Status::Error(std::string("the new model size ") + kAxisNames[axis] + ", \"" +
                           FindControl(kIdNewSizeX + axis)->text +
                           "\", is not a size in centimetres above 0 and below 100000");
    }
    typed[axis] = *size;
  }
  return ApplyNewSize(typed, measure);
}

int ConverterDialog::TakeFocusRequest() {
  const int id = focusRequest_;
  focusRequest_ = kNoControlId;
  return id;
}

void ConverterDialog::Save() {
  if (sceneLoaded_ == 0) {
    messages_.ShowMessage("Load a .3ds file first.");
    return;
  }
  // Whatever the save gives, the kind can be changed for the next save or load.
  SetKindButtonsEnabled(true);
  if (Status kind = UseCheckedKind(); !kind.ok()) {
    messages_.ShowMessage("Cannot save: " + kind.message() + ".");
    return;
  }
  std::string name;
  if (Status named = CheckModelName(destinationName_, name); !named.ok()) {
    messages_.ShowMessage("Cannot save: " + named.message() +
                          ". Type the model's name into \"Destination name(without "
                          "extension)\".");
    return;
  }
  ModelMeasure measure = {};
  if (Status sizes = MeasureToSave(measure); !sizes.ok()) {
    messages_.ShowMessage("Cannot save: " + sizes.message() + ".");
    // The edit to mend takes the keyboard once the message is gone.
    for (int axis = 0; axis < 3; ++axis) {
      if (!TypedSize(axis)) {
        focusRequest_ = kIdNewSizeX + axis;
        break;
      }
    }
    return;
  }
  // Another model of this name in the kind's folder is replaced only when the user
  // says so.
  const std::string destination = ModelFilePath(kindFolder_, name);
  std::error_code error;
  if (std::filesystem::exists(common::FileSystemPath(destination), error) &&
      !messages_.AskYesNo(FullHostPath(destination) + " already exists. Replace it?")) {
    return;
  }
  std::string path;
  Status saved = RunGuardedStep(console_, [&] {
    const ModelFileOptions options = {.modelKind = static_cast<std::uint32_t>(modelKind_),
                                      .coverWithBoundingBox = Checked(kIdBoundingBoxCheck),
                                      .frameCount = framesToUse_};
    return conversion_.SaveModel(kindFolder_, name, options, measure, path);
  });
  if (!saved.ok()) {
    messages_.ShowMessage("Cannot save: " + saved.message() + ".");
    return;
  }
  lastWrittenPath_ = path;
  unsavedLoad_ = false;
  settings_.modelKind = static_cast<std::uint32_t>(modelKind_);
  WriteSettings();
  messages_.ShowNote("Saved the model as " + FullHostPath(path) + ".");
}

// A settings file that cannot be written is said once; the dialog works without it.
void ConverterDialog::WriteSettings() {
  if (settingsFile_.empty()) return;
  if (Status written = WriteDialogSettings(settingsFile_, settings_); !written.ok()) {
    messages_.ShowMessage("Cannot remember the last source folder and kind: " + written.message() +
                          ".");
    settingsFile_.clear();
  }
}

}  // namespace converter
