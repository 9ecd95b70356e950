#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/game_paths.h"
#include "common/model_kinds.h"
#include "common/status.h"
#include "converter/dialog/dialog_platform.h"
#include "converter/dialog/dialog_settings.h"
#include "converter/dialog/dialog_template.h"
#include "converter/model/conversion.h"
#include "converter/model/model_builder.h"

namespace converter {

// What one control of the dialog shows now.
struct DialogControl {
  int id;  // kNoControlId for static texts
  ControlKind kind;
  std::string text;         // UTF-8
  int x, y, width, height;  // dialog units
  bool tabStop;
  int group;  // radio buttons of one group exclude each other
  bool enabled;
  bool checked;
  std::size_t inputLimit;  // edits: the most characters the user can type
};

// An edit takes this many characters until the program sets another limit.
constexpr std::size_t kDefaultInputLimit = 32767;
// The new-size edits' limit, set when a measure is shown.
constexpr std::size_t kSizeInputLimit = 200;
// Edit 1000 shows this many characters of the end of the source path.
constexpr std::size_t kSourceTailLength = 27;

// The converter dialog without a toolkit: the controls of template 102 and the
// commands their events run. A front-end mirrors controls() and forwards the
// user's events; a headless driver calls the same events.
//
// Load and Save work on the dialog's conversion (its scene store and builder) with
// the data roots of paths; the reader's and the builder's lines go to console. A
// file the converter cannot use (the reader's fatal cases and running out of
// memory among them) is shown as a message; the dialog goes on without a scene.
//
// With a settings file, the dialog starts with the kind last saved with checked,
// and its file-open dialog in the folder of the last source file; each load and
// save records them there. Without one, it remembers nothing beyond the run.
class ConverterDialog {
 public:
  // Creates the dialog in its initial state.
  ConverterDialog(const common::GamePaths& paths, FileChooser& chooser, MessageSink& messages,
                  common::Console& console, std::string settingsFile = std::string());
  ConverterDialog(const ConverterDialog&) = delete;
  ConverterDialog& operator=(const ConverterDialog&) = delete;

  // Events. A disabled control takes none. A click on an auto radio button checks
  // it and unchecks the others of its group; a click on an auto check box flips it.
  void Clicked(int id);
  // The user changed an edit's text; text longer than the edit's limit is cut.
  void TextEdited(int id, const std::string& text);
  // The Enter key in an edit: a new-size edit applies its size to the linked
  // sizes; no edit closes the dialog.
  void EnterPressed(int id);
  // The Escape key or the close box (and "Exit"): closes the dialog, after asking
  // when a loaded model was not saved.
  void CloseRequested();
  // A file named on the command line, or dropped on the dialog: loaded as "Load 3ds
  // file" loads the file chosen in its file-open dialog.
  void OpenFile(const std::string& path);
  // Files dropped on the dialog: one is opened; more are refused with a message.
  void FilesDropped(const std::vector<std::string>& paths);

  // Every control in template order.
  const std::vector<DialogControl>& controls() const { return controls_; }
  // The control with this id; nullptr when there is none.
  const DialogControl* FindControl(int id) const;

  bool closed() const { return closed_; }

  // The dialog's members.
  std::uint32_t framesInFile() const { return framesInFile_; }
  // The frames measured and saved: set by a load and by the frames button.
  std::uint32_t framesToUse() const { return framesToUse_; }
  const ModelMeasure& measure() const { return measure_; }
  std::int32_t sceneLoaded() const { return sceneLoaded_; }
  std::int32_t linkSizes() const { return linkSizes_; }
  // The folder and kind a save writes: those of the kind button checked at the
  // last load, kind click or save.
  const std::string& kindFolder() const { return kindFolder_; }
  // The model's name: set by a load, then as the user types it into edit 1002.
  const std::string& destinationName() const { return destinationName_; }
  const std::string& sourcePath() const { return sourcePath_; }
  std::int32_t modelKind() const { return modelKind_; }
  // Whether the loaded scene is converted as a static model of one frame.
  bool staticScene() const { return staticScene_; }
  // The model file the last successful save wrote (a system path); empty before.
  const std::string& lastWrittenPath() const { return lastWrittenPath_; }
  // The scene loaded last.
  const Conversion& conversion() const { return conversion_; }
  // The animation and frame rate the next loads of a glTF file use (a .3ds file
  // refuses either); without an animation, the dialog asks when a file has several.
  void SetSceneChoices(const SceneChoices& choices) { conversion_.SetSceneChoices(choices); }
  // What the dialog remembers between runs, as it stands now.
  const DialogSettings& settings() const { return settings_; }
  // The folder the file-open dialog of the next load starts in.
  std::string LoadFolder() const;

  // The measure a save writes: the measured one until the user types a size;
  // after that with the three new sizes the edits show. An edit that holds no
  // size is an error that names it.
  common::Status MeasureToSave(ModelMeasure& measure) const;

  // The control that should take the keyboard focus, with an edit's text selected
  // (the new-size edit a save refused), once; kNoControlId when none. A front-end
  // asks after each event it hands on.
  int TakeFocusRequest();

 private:
  DialogControl& Control(int id);
  bool Checked(int id) const;
  void SetText(int id, const std::string& text);
  void SetKindButtonsEnabled(bool enabled);
  void ShowOriginalSize();
  void ShowNewSize();
  // Every field that belongs to a scene back to its state before any load.
  void ClearSceneFields();
  // A load that gave no usable scene: released, its fields cleared, the kind
  // buttons enabled, and the message shown (none when empty).
  void LoadFailed(const std::string& message);

  // The kind whose button is checked now (one always is).
  const common::ModelKind& CheckedKind() const;
  // kindFolder and modelKind become those of the checked kind; a folder path that
  // does not fit a path field is an error and changes nothing.
  common::Status UseCheckedKind();

  // The new size of an axis as its edit holds it; nothing when it holds no size.
  std::optional<float> TypedSize(int axis) const;

  void Load();
  // The load of a file the user chose (in the file-open dialog, by dropping it or
  // on the command line) for the kind whose folder is kindFolder.
  void LoadChosenFile(const std::string& chosen, const std::string& kindFolder);
  // The settings as they stand now go to the settings file, when there is one.
  void WriteSettings();
  void ChooseKind(int id);
  void NewSizeEdited(int id);
  void ToggleFrames();
  // Measures and shows frames frames of the loaded scene, with the frames
  // button's caption and the original size; a failure is shown as a message.
  void UseFrames(std::uint32_t frames);
  void ShowFramesCaption();
  void Save();
  // Measures framesToUse frames into the measure and shows the new size; sizes the
  // user typed stay (KeepTypedSizes).
  common::Status ShowMeasure(std::uint32_t framesToUse);
  void KeepTypedSizes();

  const common::GamePaths& paths_;
  FileChooser& chooser_;
  MessageSink& messages_;
  common::Console& console_;
  Conversion conversion_;
  std::vector<DialogControl> controls_;
  bool closed_ = false;
  bool unsavedLoad_ = false;  // a model loaded and not saved since

  std::uint32_t framesInFile_ = 0;
  std::uint32_t framesToUse_ = 0;
  ModelMeasure measure_ = {};
  std::int32_t sceneLoaded_ = 0;
  std::int32_t linkSizes_ = 0;
  std::string kindFolder_;
  std::string destinationName_;
  std::string sourcePath_;
  std::int32_t modelKind_ = 0;
  bool staticScene_ = false;
  // The user typed a new size (or applied one with Enter) since the last measure.
  bool sizesTyped_ = false;
  // The new-size edit typed into (or given Enter) last; 0 before.
  int lastTypedSize_ = 0;
  std::string lastWrittenPath_;
  int focusRequest_ = kNoControlId;
  std::string settingsFile_;
  DialogSettings settings_;
};

}  // namespace converter
