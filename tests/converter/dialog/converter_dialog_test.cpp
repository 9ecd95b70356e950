#include "converter/dialog/converter_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/converter/dialog/dialog_fixture.h"

namespace {

constexpr std::uint32_t kWall = 2;
constexpr std::uint32_t kEnemy = 3;

std::size_t BoxFileSize(std::uint32_t frames) {
  return sizeof(ModelFileHeader) + frames * (sizeof(ModelFrame) + 12 * 52 + 8 * 40);
}

bool KindButtonsEnabled(const ConverterDialog& dialog) {
  for (const KindButton& button : kKindButtons) {
    if (!dialog.FindControl(button.id)->enabled) return false;
  }
  return true;
}

bool KindButtonsDisabled(const ConverterDialog& dialog) {
  for (const KindButton& button : kKindButtons) {
    if (dialog.FindControl(button.id)->enabled) return false;
  }
  return true;
}

TEST_F(DialogTest, StartsAsTheTemplateAndTheInitialisationSay) {
  struct Expected {
    int id;
    const char* text;
    bool enabled;
    bool checked;
  };
  const Expected expected[] = {
      {kIdExit, "Exit", true, false},
      {kIdSourceEdit, "", false, false},
      {kIdDestinationEdit, "", true, false},
      {kIdLoadButton, "Load 3ds file", true, false},
      {kIdObjectsOnMapKind, "Objects on Map(tables, steps,...)", true, true},
      {kIdWallKind, "Wall Models(put on the wall)", true, false},
      {kIdDoorKind, "Door Models(doors)", true, false},
      {kIdEnemyKind, "Enemy Models(enemy monsters...)", true, false},
      {kIdHoleKind, "Hole Models(not door/wnd in wall)", true, false},
      {kIdWindowKind, "Window Models(windows)", true, false},
      {kIdBoundingBoxCheck, "Cover with Bounding-box at Collision detection", true, true},
      {1012, "0", false, false},
      {1013, "0", false, false},
      {1014, "0", false, false},
      {1015, "0", true, false},
      {1016, "0", true, false},
      {1017, "0", true, false},
      {kIdLinkSizesCheck, "Modify coordinates automatically linearly", true, true},
      {kIdUnusedRadio, "Unused", false, false},
      {kIdOnePerFrameCheck, "Generate 1 object per a frame", true, true},
      {kIdFramesInFileEdit, "0", false, false},
      {kIdFramesButton, "Undefined", false, false},
      {kIdSaveButton, "Save mod file", true, false},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(Text(e.id), e.text);
    EXPECT_EQ(C(e.id).enabled, e.enabled);
    EXPECT_EQ(C(e.id).checked, e.checked);
  }

  // Every control of the template is there, in its order, with its tab stop:
  // edits, push buttons and check boxes are tab stops, radio buttons and static
  // texts are not.
  ASSERT_EQ(dialog.controls().size(), kConverterTemplate.controls.size());
  int withId = 0;
  for (std::size_t i = 0; i < dialog.controls().size(); ++i) {
    const DialogControl& control = dialog.controls()[i];
    SCOPED_TRACE(control.text);
    EXPECT_EQ(control.id, kConverterTemplate.controls[i].id);
    bool tabStop = control.kind == ControlKind::Edit || control.kind == ControlKind::PushButton ||
                   control.kind == ControlKind::DefaultPushButton ||
                   control.kind == ControlKind::AutoCheckBox;
    EXPECT_EQ(control.tabStop, tabStop);
    EXPECT_EQ(control.inputLimit, kDefaultInputLimit);
    if (control.id != kNoControlId) ++withId;
  }
  EXPECT_EQ(withId, static_cast<int>(std::size(expected)));
  const DialogControl& hole = C(kIdHoleKind);
  EXPECT_EQ(std::make_tuple(hole.x, hole.y, hole.width, hole.height),
            std::make_tuple(197, 80, 123, 10));
  EXPECT_STREQ(kConverterTemplate.caption, "Karvex");
  EXPECT_EQ(kConverterTemplate.width, 327);
  EXPECT_EQ(kConverterTemplate.height, 199);

  EXPECT_EQ(dialog.sceneLoaded(), 0);
  EXPECT_EQ(dialog.linkSizes(), 0);
  EXPECT_EQ(dialog.framesInFile(), 0u);
  EXPECT_EQ(dialog.modelKind(), 0);
  EXPECT_FALSE(dialog.closed());
}

TEST_F(DialogTest, SaveBeforeAnyLoadWritesNothing) {
  dialog.Clicked(kIdSaveButton);
  for (const ModelKind& kind : kModelKinds) {
    EXPECT_TRUE(
        std::filesystem::is_empty(tree.root() / "(Developer Files)" / "Models" / kind.folderName));
  }
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_TRUE(KindButtonsEnabled(dialog));
}

TEST_F(DialogTest, WallLoadOfAChairUsesOneFrameAndSavesBesideIt) {
  dialog.Clicked(kIdWallKind);
  EXPECT_FALSE(C(kIdBoundingBoxCheck).checked);
  EXPECT_TRUE(C(kIdOnePerFrameCheck).checked);
  const std::string path = tree.Put(kWall, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100));
  LoadFile(path);

  ASSERT_EQ(chooser.requests().size(), 1u);
  const FileRequest& request = chooser.requests()[0];
  EXPECT_EQ(request.initialFolder, tree.KindFolder(kWall));
  EXPECT_EQ(request.filterName, "3D Studio files");
  EXPECT_EQ(request.pattern, "*.3DS");
  EXPECT_TRUE(request.mustExist);

  EXPECT_EQ(dialog.kindFolder(), tree.KindFolder(kWall));
  EXPECT_EQ(dialog.modelKind(), 2);
  EXPECT_EQ(dialog.sourcePath(), path);
  EXPECT_EQ(dialog.destinationName(), "chair");
  EXPECT_EQ(Text(kIdDestinationEdit), "chair");
  EXPECT_EQ(Text(kIdSourceEdit), "ls\\WallModels.mod\\chair.3ds");
  EXPECT_EQ(dialog.framesInFile(), 100u);
  EXPECT_EQ(dialog.framesToUse(), 1u);
  EXPECT_EQ(sceneStore.lastFrame, 1u);
  EXPECT_EQ(Text(kIdFramesInFileEdit), "100");
  EXPECT_EQ(Text(kIdFramesButton), "ONE/every");
  EXPECT_TRUE(C(kIdFramesButton).enabled);
  EXPECT_TRUE(KindButtonsDisabled(dialog));
  EXPECT_EQ(dialog.sceneLoaded(), 1);
  EXPECT_EQ(dialog.linkSizes(), 1);
  const char* original[] = {"30.000000", "10.000000", "15.000000"};
  const char* proposed[] = {"120.000000", "40.000000", "60.000000"};
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(Text(kIdOriginalSizeX + axis), original[axis]);
    EXPECT_EQ(Text(kIdNewSizeX + axis), proposed[axis]);
    EXPECT_EQ(C(kIdNewSizeX + axis).inputLimit, kSizeInputLimit);
  }

  dialog.Clicked(kIdSaveButton);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(dialog.lastWrittenPath(), tree.KindFolder(kWall) + "\\chair.mod");
  std::vector<char> file = FileBytes(dialog.lastWrittenPath());
  EXPECT_EQ(file.size(), BoxFileSize(1));
  ModelFileHeader header = HeaderOf(file);
  EXPECT_STREQ(header.name, "chair");
  EXPECT_EQ(header.modelKind, 2u);
  EXPECT_EQ(header.coverWithBoundingBox, 0u);
  EXPECT_EQ(header.frameCount, 1u);
  EXPECT_FLOAT_EQ(header.size[0], 120.0f);
  EXPECT_TRUE(KindButtonsEnabled(dialog));
  // The scene stays loaded: saving again writes the same file again.
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(FileBytes(dialog.lastWrittenPath()), file);
}

TEST_F(DialogTest, EnemyModelMeasuresEveryFrameUntilToggled) {
  dialog.Clicked(kIdEnemyKind);
  EXPECT_TRUE(C(kIdBoundingBoxCheck).checked);
  EXPECT_FALSE(C(kIdOnePerFrameCheck).checked);
  // The box walks 50 units along X over its 100 frames.
  LoadFile(tree.Put(kEnemy, "walker.3ds", BoxScene("Walker", 30, 10, 15, 100, 50)));

  EXPECT_EQ(Text(kIdFramesInFileEdit), "100");
  EXPECT_EQ(dialog.framesToUse(), 100u);
  EXPECT_EQ(Text(kIdFramesButton), "one/EVERY");
  EXPECT_EQ(Text(kIdOriginalSizeX), "80.000000");  // the whole walk

  dialog.Clicked(kIdFramesButton);
  EXPECT_EQ(dialog.framesToUse(), 1u);
  EXPECT_EQ(Text(kIdFramesButton), "ONE/every");
  EXPECT_EQ(Text(kIdOriginalSizeX), "30.000000");

  dialog.Clicked(kIdFramesButton);
  EXPECT_EQ(dialog.framesToUse(), 100u);
  EXPECT_EQ(Text(kIdFramesButton), "one/EVERY");
  EXPECT_EQ(Text(kIdOriginalSizeX), "80.000000");

  dialog.Clicked(kIdSaveButton);
  std::vector<char> file = FileBytes(tree.KindFolder(kEnemy) + "\\walker.mod");
  EXPECT_EQ(file.size(), BoxFileSize(100));
  EXPECT_EQ(HeaderOf(file).frameCount, 100u);
  EXPECT_EQ(HeaderOf(file).modelKind, 3u);
}

TEST_F(DialogTest, OneFrameFileShowsEveryFrame) {
  LoadFile(tree.Put(1, "stool.3ds", BoxScene("Stool", 30, 10, 15, 1)));
  EXPECT_EQ(dialog.framesToUse(), 1u);
  EXPECT_EQ(Text(kIdFramesButton), "one/EVERY");
}

TEST_F(DialogTest, LinkedSizesFollowTheFirstFourCharactersTyped) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  ASSERT_EQ(dialog.linkSizes(), 1);
  const TypedSize cases[] = {
      {1015, "60", "60", "20.000000", "30.000000"},
      {1015, "250.75", "250.75", "83.333333", "125.000000"},  // read as 250.
      {1016, "20", "60.000000", "20", "30.000000"},
      {1017, "7.5", "15.000000", "5.000000", "7.5"},
  };
  TypeLinkedSizes(cases);
  // Not a number, 0 or less, or 100 000 or more leaves the other two alone.
  for (const char* typed : {"abc", "", "0", "-5", "1e9", " x1"}) {
    SCOPED_TRACE(typed);
    dialog.TextEdited(1015, typed);
    EXPECT_EQ(Text(1015), typed);
    EXPECT_EQ(Text(1016), "5.000000");
    EXPECT_EQ(Text(1017), "7.5");
  }
  // The save keeps the measured size: the typed texts are not read.
  dialog.Clicked(kIdSaveButton);
  EXPECT_FLOAT_EQ(HeaderOf(FileBytes(dialog.lastWrittenPath())).size[0], 120.0f);
}

TEST_F(DialogTest, ShownSizesAreLinkedOnTheNextLoadAndTheLastEditDecides) {
  LoadFile(tree.Put(1, "first.3ds", BoxScene("First", 30, 10, 15, 100)));
  // 1000 x 500 x 250 proposes 125 x 62.5 x 31.25. With the sizes linked, each
  // shown text moves the other two, and 1017's "31.2" comes last.
  LoadFile(tree.Put(1, "tower.3ds", BoxScene("Tower", 1000, 500, 250, 100)));
  EXPECT_FLOAT_EQ(dialog.measure().newSize[0], 125.0f);
  EXPECT_EQ(Text(1015), "124.800003");
  EXPECT_EQ(Text(1016), "62.400002");
  EXPECT_EQ(Text(1017), "31.250000");
}

TEST_F(DialogTest, LinkedSizesWithAFlatAxis) {
  // 30 x 0 x 15 proposes 120 x 0 x 60; the first load shows them unlinked.
  LoadFile(tree.Put(1, "sheet.3ds", BoxScene("Sheet", 30, 0, 15, 100)));
  ASSERT_EQ(dialog.linkSizes(), 1);
  EXPECT_EQ(Text(1016), "0.000000");
  const TypedSize cases[] = {
      // The flat axis gives no proportion: the other two stay as they were.
      {1016, "50", "120.000000", "50", "60.000000"},
      // Another axis makes the flat one 0.
      {1015, "60", "60", "0.000000", "30.000000"},
      {1016, "7", "60", "7", "30.000000"},
      {1017, "45", "90.000000", "0.000000", "45"},
  };
  TypeLinkedSizes(cases);
}

TEST_F(DialogTest, ToggleWithLinkedSizesLetsTheLastShownSizeDecide) {
  // A 1000 x 500 x 250 box that walks 600 along X: every frame measures
  // 1600 x 500 x 250 and proposes 200 x 62.5 x 31.25; one frame proposes
  // 125 x 62.5 x 31.25. The first load shows the proposal as it is.
  dialog.Clicked(kIdEnemyKind);
  LoadFile(tree.Put(kEnemy, "tower.3ds", BoxScene("Tower", 1000, 500, 250, 100, 600)));
  ASSERT_EQ(dialog.linkSizes(), 1);
  EXPECT_EQ(Text(1015), "200.000000");
  EXPECT_EQ(Text(1016), "62.500000");
  EXPECT_EQ(Text(1017), "31.250000");

  // From now on each shown size moves the other two, and 1017's "31.2" comes last.
  struct Step {
    const char* caption;
    const char* originalX;
    float newX;
    const char* x;
    const char* y;
  };
  const Step steps[] = {
      {"ONE/every", "1000.000000", 125, "124.800003", "62.400002"},  // 31.2 x 1000 / 250
      {"one/EVERY", "1600.000000", 200, "199.680005", "62.400002"},  // 31.2 x 1600 / 250
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.caption);
    dialog.Clicked(kIdFramesButton);
    EXPECT_EQ(Text(kIdFramesButton), s.caption);
    EXPECT_EQ(Text(kIdOriginalSizeX), s.originalX);
    EXPECT_FLOAT_EQ(dialog.measure().newSize[0], s.newX);
    EXPECT_EQ(Text(1015), s.x);
    EXPECT_EQ(Text(1016), s.y);
    EXPECT_EQ(Text(1017), "31.250000");
    EXPECT_EQ(dialog.linkSizes(), 1);
  }
}

TEST_F(DialogTest, UnlinkedSizesLeaveTheOtherEditsAlone) {
  dialog.Clicked(kIdLinkSizesCheck);
  EXPECT_FALSE(C(kIdLinkSizesCheck).checked);
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  EXPECT_EQ(dialog.linkSizes(), 0);
  dialog.TextEdited(1015, "60");
  EXPECT_EQ(Text(1015), "60");
  EXPECT_EQ(Text(1016), "40.000000");
  EXPECT_EQ(Text(1017), "60.000000");

  // Checking the box links them from then on.
  dialog.Clicked(kIdLinkSizesCheck);
  EXPECT_EQ(dialog.linkSizes(), 1);
  dialog.TextEdited(1015, "60");
  EXPECT_EQ(Text(1016), "20.000000");
  dialog.Clicked(kIdLinkSizesCheck);
  EXPECT_EQ(dialog.linkSizes(), 0);
}

TEST_F(DialogTest, KindButtonsSetTheTwoCheckBoxes) {
  struct Case {
    int button;
    bool cover;
    bool onePerFrame;
  };
  const Case cases[] = {
      {kIdDoorKind, true, false}, {kIdWallKind, false, true},  {kIdEnemyKind, true, false},
      {kIdHoleKind, true, true},  {kIdWindowKind, true, true}, {kIdObjectsOnMapKind, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    dialog.Clicked(c.button);
    EXPECT_EQ(C(kIdBoundingBoxCheck).checked, c.cover);
    EXPECT_EQ(C(kIdOnePerFrameCheck).checked, c.onePerFrame);
    for (const KindButton& button : kKindButtons) {
      EXPECT_EQ(C(button.id).checked, button.id == c.button);
    }
  }
  // The check boxes themselves flip on a click, whatever the kind.
  dialog.Clicked(kIdBoundingBoxCheck);
  EXPECT_FALSE(C(kIdBoundingBoxCheck).checked);
}

TEST_F(DialogTest, SaveAfterChoosingAnotherKindKeepsTheLoadedKind) {
  dialog.Clicked(kIdWallKind);
  LoadFile(tree.Put(kWall, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  dialog.Clicked(kIdSaveButton);
  const std::string written = dialog.lastWrittenPath();
  EXPECT_EQ(HeaderOf(FileBytes(written)).coverWithBoundingBox, 0u);

  dialog.Clicked(kIdDoorKind);
  EXPECT_TRUE(C(kIdBoundingBoxCheck).checked);
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(dialog.lastWrittenPath(), written);
  ModelFileHeader header = HeaderOf(FileBytes(written));
  EXPECT_EQ(header.modelKind, 2u);
  EXPECT_EQ(header.coverWithBoundingBox, 1u);
  EXPECT_TRUE(
      std::filesystem::is_empty(tree.root() / "(Developer Files)" / "Models" / "DoorModels.mod"));
}

TEST_F(DialogTest, CancelledLoadLeavesNoSceneLoaded) {
  const std::string path = tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100));
  LoadFile(path);
  ASSERT_EQ(dialog.sceneLoaded(), 1);

  LoadFile(std::nullopt);
  EXPECT_EQ(dialog.sceneLoaded(), 0);
  EXPECT_EQ(sceneStore.objectCount, 0);
  EXPECT_FALSE(C(kIdFramesButton).enabled);
  EXPECT_TRUE(KindButtonsDisabled(dialog));  // only a saved load enables them
  EXPECT_EQ(dialog.sourcePath(), path);
  dialog.Clicked(kIdSaveButton);
  dialog.Clicked(kIdFramesButton);
  EXPECT_TRUE(FileBytes(tree.KindFolder(1) + "\\chair.mod").empty());
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(DialogTest, FileWithoutFramesLoadsNothingUsable) {
  LoadFile(tree.Put(1, "flat.3ds", BoxScene("Flat", 30, 10, 15, 0)));
  EXPECT_EQ(dialog.sceneLoaded(), 0);
  EXPECT_EQ(dialog.framesInFile(), 0u);
  EXPECT_EQ(Text(kIdFramesInFileEdit), "0");
  EXPECT_EQ(Text(kIdOriginalSizeX), "0");
  EXPECT_EQ(Text(kIdDestinationEdit), "flat");
  EXPECT_FALSE(C(kIdFramesButton).enabled);
  EXPECT_TRUE(KindButtonsDisabled(dialog));
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].find("no animation frames"), std::string::npos);

  dialog.Clicked(kIdSaveButton);
  EXPECT_TRUE(FileBytes(tree.KindFolder(1) + "\\flat.mod").empty());

  // The next load releases that scene and goes on as usual.
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  EXPECT_EQ(dialog.sceneLoaded(), 1);
  EXPECT_EQ(sceneStore.objectCount, 1);
}

TEST_F(DialogTest, SourceEditShowsTheEndOfThePath) {
  // A path given relative to the working folder, shorter than the edit's 27.
  const std::filesystem::path working = std::filesystem::current_path();
  std::filesystem::current_path(tree.root());
  ASSERT_TRUE(BoxScene("A", 30, 10, 15, 100).writeTo("a.3ds").ok());
  LoadFile(std::string("a.3ds"));
  std::filesystem::current_path(working);
  EXPECT_EQ(Text(kIdSourceEdit), "a.3ds");
  EXPECT_EQ(Text(kIdDestinationEdit), "a");

  const std::string longPath =
      tree.Put(1, "a_rather_long_model_name.3ds", BoxScene("B", 30, 10, 15, 100));
  LoadFile(longPath);
  EXPECT_EQ(Text(kIdSourceEdit), longPath.substr(longPath.size() - 27));
  EXPECT_EQ(Text(kIdSourceEdit), std::string("a_rather_long_model_name.3ds").substr(1));
}

TEST_F(DialogTest, FatalReadShowsItsReasonAndEndsTheProgram) {
  const std::string path = tree.KindFolder(1) + "\\notes.3ds";
  ASSERT_TRUE(chunkbuild::WriteBytes(path, {'X', 'Y', 'Z', 0, 0, 0}).ok());
  LoadFile(path);
  ASSERT_EQ(messages.fatal.size(), 1u);
  EXPECT_FALSE(messages.fatal[0].empty());
  EXPECT_TRUE(dialog.closed());
  EXPECT_NE(dialog.exitCode(), 0);
  ASSERT_TRUE(dialog.programEnd().has_value());

  // A closed dialog takes no more events.
  dialog.Clicked(kIdLoadButton);
  dialog.TextEdited(kIdDestinationEdit, "x");
  EXPECT_EQ(chooser.requests().size(), 1u);
  EXPECT_EQ(Text(kIdDestinationEdit), "notes");
}

TEST_F(DialogTest, MissingFileEndsTheProgramToo) {
  LoadFile(tree.KindFolder(1) + "\\gone.3ds");
  EXPECT_EQ(messages.fatal.size(), 1u);
  EXPECT_TRUE(dialog.closed());
  EXPECT_NE(dialog.exitCode(), 0);
}

TEST_F(DialogTest, PathsThatDoNotFitAreRefused) {
  // A chosen path of 256 characters or more.
  LoadFile(tree.KindFolder(1) + "\\" + std::string(300, 'n') + ".3ds");
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].find("longer than 255 characters"), std::string::npos);
  EXPECT_EQ(dialog.sourcePath(), "");
  EXPECT_TRUE(KindButtonsEnabled(dialog));
  EXPECT_FALSE(dialog.closed());

  // A root so long that the model folder does not fit: the file dialog is not shown.
  std::snprintf(gamePaths.firstRoot, sizeof gamePaths.firstRoot, "%s",
                std::string(240, 'r').c_str());
  LoadFile(std::string("never.3ds"));
  EXPECT_EQ(chooser.requests().size(), 1u);
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_NE(messages.messages[1].find("model folder"), std::string::npos);
}

TEST_F(DialogTest, FileNameWithoutModelNameIsLoadedButNotSaved) {
  LoadFile(tree.Put(1, ".3ds", BoxScene("Dot", 30, 10, 15, 100)));
  EXPECT_EQ(dialog.sceneLoaded(), 1);
  EXPECT_EQ(dialog.destinationName(), "");
  dialog.Clicked(kIdSaveButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].find("no name"), std::string::npos);
  EXPECT_TRUE(FileBytes(tree.KindFolder(1) + "\\.mod").empty());
  EXPECT_TRUE(KindButtonsDisabled(dialog));
}

TEST_F(DialogTest, FailedSaveIsShownAndKeepsTheKindButtonsDisabled) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  std::filesystem::remove_all(tree.root() / "(Developer Files)" / "Models" /
                              "ObjectonMapModels.mod");
  dialog.Clicked(kIdSaveButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].find("does not exist"), std::string::npos);
  EXPECT_EQ(dialog.lastWrittenPath(), "");
  EXPECT_TRUE(KindButtonsDisabled(dialog));
}

TEST_F(DialogTest, ExitAndEscapeCloseTheDialog) {
  dialog.Clicked(kIdExit);
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(dialog.exitCode(), 0);

  PresetChooser otherChooser;
  ConverterDialog other(otherChooser, messages);
  other.CloseRequested();
  EXPECT_TRUE(other.closed());
  EXPECT_EQ(other.exitCode(), 0);
}

TEST_F(DialogTest, DisabledControlsTakeNoEvents) {
  dialog.Clicked(kIdFramesButton);
  dialog.Clicked(kIdUnusedRadio);
  dialog.TextEdited(kIdSourceEdit, "typed");
  dialog.TextEdited(kIdOriginalSizeX, "5");
  EXPECT_EQ(Text(kIdFramesButton), "Undefined");
  EXPECT_FALSE(C(kIdUnusedRadio).checked);
  EXPECT_EQ(Text(kIdSourceEdit), "");
  EXPECT_EQ(Text(kIdOriginalSizeX), "0");

  // Typing stops at the edit's limit.
  dialog.TextEdited(kIdDestinationEdit, std::string(kDefaultInputLimit + 5, 'd'));
  EXPECT_EQ(Text(kIdDestinationEdit).size(), kDefaultInputLimit);
}

}  // namespace
