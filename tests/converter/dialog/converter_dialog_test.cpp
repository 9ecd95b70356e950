#include "converter/dialog/converter_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "converter/dialog/dialog_text.h"
#include "tests/converter/dialog/dialog_fixture.h"
#include "tests/converter/dialog/gltf_scenes.h"
#include "tests/converter/dialog/sample_chunks.h"

using namespace common;
using namespace converter;

namespace {

// The kind numbers as they go to the test's file tree and as they come back in modelKind of the
// dialog and of a saved header.
constexpr std::uint32_t kWall = 2;
constexpr std::uint32_t kEnemy = 3;

// A model file is the header and then, for each frame, a ModelFrame, the triangles at 52 bytes and
// the vertices at 40. A box has 12 triangles and 8 vertices, so a frame adds 624 + 320 = 944 bytes
// to its ModelFrame. Frames share nothing, so the size grows evenly with their number.
std::size_t BoxFileSize(std::uint32_t frames) {
  return sizeof(ModelFileHeader) + frames * (sizeof(ModelFrame) + 12 * 52 + 8 * 40);
}

bool KindButtonsEnabled(const ConverterDialog& dialog) {
  for (const ModelKind& kind : kModelKinds) {
    if (!dialog.FindControl(kind.buttonId)->enabled) return false;
  }
  return true;
}

bool KindButtonsDisabled(const ConverterDialog& dialog) {
  for (const ModelKind& kind : kModelKinds) {
    if (dialog.FindControl(kind.buttonId)->enabled) return false;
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
  // The list covers the controls that have an id. The count of ids further down is compared with
  // its length, so a new control with an id makes the test fail until it is listed here.
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(Text(e.id), e.text);
    EXPECT_EQ(C(e.id).enabled, e.enabled);
    EXPECT_EQ(C(e.id).checked, e.checked);
  }

  // Every control of the template is there, in its order, with its tab stop:
  // edits, push buttons, check boxes and the kind group (at its first button) are
  // tab stops; the other radio buttons and the static texts are not.
  ASSERT_EQ(dialog.controls().size(), kConverterTemplate.controls.size());
  int withId = 0;
  for (std::size_t i = 0; i < dialog.controls().size(); ++i) {
    const DialogControl& control = dialog.controls()[i];
    SCOPED_TRACE(control.text);
    EXPECT_EQ(control.id, kConverterTemplate.controls[i].id);
    bool tabStop = control.kind == ControlKind::Edit || control.kind == ControlKind::PushButton ||
                   control.kind == ControlKind::DefaultPushButton ||
                   control.kind == ControlKind::AutoCheckBox || control.id == kIdObjectsOnMapKind;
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

  // The state behind the controls starts apart from what they show: the link box is checked while
  // linkSizes() is 0, and the first kind button is checked while modelKind() is 0. The first load
  // brings both into line.
  EXPECT_EQ(dialog.sceneLoaded(), 0);
  EXPECT_EQ(dialog.linkSizes(), 0);
  EXPECT_EQ(dialog.framesInFile(), 0u);
  EXPECT_EQ(dialog.modelKind(), 0);
  EXPECT_FALSE(dialog.closed());
}

// The controls that show a scene, as they are before any load.
void ExpectNoSceneShown(const ConverterDialog& dialog) {
  for (int id : {kIdSourceEdit, kIdDestinationEdit}) EXPECT_EQ(dialog.FindControl(id)->text, "");
  for (int id : {1012, 1013, 1014, 1015, 1016, 1017, kIdFramesInFileEdit}) {
    EXPECT_EQ(dialog.FindControl(id)->text, "0") << id;
  }
  EXPECT_EQ(dialog.FindControl(kIdFramesButton)->text, "Undefined");
  EXPECT_FALSE(dialog.FindControl(kIdFramesButton)->enabled);
  EXPECT_EQ(dialog.sceneLoaded(), 0);
  EXPECT_EQ(dialog.sourcePath(), "");
  EXPECT_EQ(dialog.destinationName(), "");
  EXPECT_TRUE(KindButtonsEnabled(dialog));
}

TEST_F(DialogTest, SaveBeforeAnyLoadWritesNothingAndSaysWhy) {
  dialog.Clicked(kIdSaveButton);
  for (const ModelKind& kind : kModelKinds) {
    EXPECT_TRUE(
        std::filesystem::is_empty(tree.root() / "(Developer Files)" / "Models" / kind.folderName));
  }
  EXPECT_EQ(messages.messages, std::vector<std::string>{"Load a .3ds file first."});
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
  EXPECT_EQ(FilterCaption(request.filterName, request.pattern), "3D scenes (*.3ds; *.gltf; *.glb)");
  ASSERT_EQ(request.otherFilters.size(), 3u);
  EXPECT_EQ(request.otherFilters[0].name, "3D Studio files");
  EXPECT_EQ(request.otherFilters[0].pattern, "*.3ds");
  EXPECT_EQ(request.otherFilters[2].pattern, "*.glb");
  EXPECT_TRUE(request.mustExist);

  EXPECT_EQ(dialog.kindFolder(), tree.KindFolder(kWall));
  EXPECT_EQ(dialog.modelKind(), 2);
  EXPECT_EQ(dialog.sourcePath(), path);
  EXPECT_EQ(dialog.destinationName(), "chair");
  EXPECT_EQ(Text(kIdDestinationEdit), "chair");
  EXPECT_EQ(Text(kIdSourceEdit), "ls\\WallModels.mod\\chair.3ds");
  EXPECT_EQ(dialog.framesInFile(), 100u);
  EXPECT_EQ(dialog.framesToUse(), 1u);
  EXPECT_EQ(store().lastFrame, 100u);  // the file's; the frames to use are the dialog's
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
  // The user sees where the model went.
  const std::string written =
      (tree.root() / "(Developer Files)" / "Models" / "WallModels.mod" / "chair.mod").string();
  EXPECT_EQ(messages.notes, std::vector<std::string>{"Saved the model as " + written + "."});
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
  // The measure spans all frames in use: 30 for the box and 50 for its walk make 80. With one
  // frame the walk does not count and 30 is left.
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
  // The second click went back to every frame, so the file holds 100 full copies of triangles and
  // vertices, although just the box's position changes.
  EXPECT_EQ(file.size(), BoxFileSize(100));
  EXPECT_EQ(HeaderOf(file).frameCount, 100u);
  EXPECT_EQ(HeaderOf(file).modelKind, 3u);
}

TEST_F(DialogTest, OneFrameFileShowsEveryFrame) {
  LoadFile(tree.Put(1, "stool.3ds", BoxScene("Stool", 30, 10, 15, 1)));
  // Kind 1 starts with one frame per object, but in a file of a single frame one and every are the
  // same number, and the button then shows EVERY.
  EXPECT_EQ(dialog.framesToUse(), 1u);
  EXPECT_EQ(Text(kIdFramesButton), "one/EVERY");
}

TEST_F(DialogTest, LinkedSizesFollowTheWholeTextTyped) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  ASSERT_EQ(dialog.linkSizes(), 1);
  // The proposal is 120 x 40 x 60, so X : Y : Z stays 3 : 1 : 1.5. For 250.75 in X that is 250.75
  // / 3 = 83.583333 and 250.75 / 2 = 125.375. The edit typed into keeps its text as typed; the
  // other two are written with six decimals.
  const TypedSize cases[] = {
      {1015, "60", "60", "20.000000", "30.000000"},
      {1015, "250.75", "250.75", "83.583333", "125.375000"},
      {1016, "20", "60.000000", "20", "30.000000"},
      {1017, "7.5", "15.000000", "5.000000", "7.5"},
  };
  TypeLinkedSizes(cases);
  // Not a number, 0 or less, or 100 000 or more leaves the other two alone.
  for (const char* typed : {"abc", "", "0", "-5", "1e9", " x1", "12x"}) {
    SCOPED_TRACE(typed);
    dialog.TextEdited(1015, typed);
    EXPECT_EQ(Text(1015), typed);
    EXPECT_EQ(Text(1016), "5.000000");
    EXPECT_EQ(Text(1017), "7.5");
  }
}

TEST_F(DialogTest, TypedSizesReachTheModel) {
  messages.answer = true;  // Yes to replacing the model saved before
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  const std::string model = tree.KindFolder(1) + "\\chair.mod";
  // An edit without a size: the save names it and writes nothing.
  dialog.TextEdited(1016, "12x");
  dialog.Clicked(kIdSaveButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].find("size Y, \"12x\""), std::string::npos)
      << messages.messages[0];
  EXPECT_TRUE(FileBytes(model).empty());
  // The refused edit takes the focus, once.
  EXPECT_EQ(dialog.TakeFocusRequest(), 1016);
  EXPECT_EQ(dialog.TakeFocusRequest(), kNoControlId);

  // 45 x 15 x 22.5: the header's size, cells and bounds and the vertices follow.
  dialog.TextEdited(1015, "45");
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(messages.messages.size(), 1u);
  const std::vector<char> file = FileBytes(model);
  ASSERT_EQ(file.size(), BoxFileSize(1));
  const ModelFileHeader header = HeaderOf(file);
  const float expected[3] = {45.0f, 15.0f, 22.5f};
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(header.size[axis], expected[axis]);
    EXPECT_FLOAT_EQ(header.boundsMax[axis], expected[axis] / 2);
  }
  EXPECT_EQ(header.cellsX, 6);  // ceil(4.5) = 5, then even
  EXPECT_EQ(header.cellsY, 2);
  EXPECT_EQ(header.cellsZ, 4);  // ceil(2.25) = 3, then even
  ModelVertex farCorner;
  std::memcpy(&farCorner, file.data() + file.size() - sizeof farCorner, sizeof farCorner);
  EXPECT_FLOAT_EQ(farCorner.position[0], 22.5f);
  EXPECT_FLOAT_EQ(farCorner.position[2], 11.25f);

  // Unlinked, each edit keeps what is typed into it.
  dialog.Clicked(kIdLinkSizesCheck);
  for (int axis = 0; axis < 3; ++axis) dialog.TextEdited(1015 + axis, "100");
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(HeaderOf(FileBytes(model)).size[1], 100.0f);
}

TEST_F(DialogTest, UntypedSizesSaveTheMeasureBitForBit) {
  // 1000 x 500 x 250 proposes 125 x 62.5 x 31.25. Sizes typed for the scene before
  // are gone with it; the edits show the new proposal as it is.
  LoadFile(tree.Put(1, "first.3ds", BoxScene("First", 30, 10, 15, 100)));
  dialog.TextEdited(1015, "60");
  LoadFile(tree.Put(1, "tower.3ds", BoxScene("Tower", 1000, 500, 250, 100)));
  EXPECT_EQ(Text(1015), "125.000000");
  EXPECT_EQ(Text(1016), "62.500000");
  EXPECT_EQ(Text(1017), "31.250000");
  dialog.Clicked(kIdSaveButton);
  const ModelFileHeader header = HeaderOf(FileBytes(dialog.lastWrittenPath()));
  // memcmp compares the floats bit for bit, while EXPECT_FLOAT_EQ would let small rounding
  // differences pass.
  EXPECT_EQ(std::memcmp(header.size, dialog.measure().newSize, sizeof header.size), 0);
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
  // The cases build on one another. After 50 in Y, 60 in X sets Y back to 0 and Z to 60 * 60 / 120
  // = 30; at the end 45 in Z gives 45 * 120 / 60 = 90 in X. The proportions come from the
  // proposal, so the 50 or 7 typed into the flat axis has no effect on them.
  TypeLinkedSizes(cases);
  // The flat axis keeps the 0 it was given.
  dialog.Clicked(kIdSaveButton);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(HeaderOf(FileBytes(dialog.lastWrittenPath())).size[2], 45.0f);
}

// A size the user typed outlives a change of the frames: linked, the other two
// follow it in the new proportions; unlinked, each stays as typed.
TEST_F(DialogTest, TypedSizesSurviveTheFramesButton) {
  dialog.Clicked(kIdEnemyKind);
  // Every frame measures 80 x 10 x 15 (the walk), one frame 30 x 10 x 15.
  LoadFile(tree.Put(kEnemy, "walker.3ds", BoxScene("Walker", 30, 10, 15, 100, 50)));
  ASSERT_EQ(dialog.linkSizes(), 1);
  dialog.TextEdited(kIdNewSizeX, "60");
  EXPECT_EQ(Text(1016), "7.500000");

  struct Step {
    const char* what;
    int edit;  // typed into before the click; 0: nothing
    const char* typed;
    const char* x;
    const char* y;
    const char* z;
    std::uint32_t frames;
  };
  const Step steps[] = {
      {"linked, one frame", 0, nullptr, "60", "20.000000", "30.000000", 1},
      {"linked, every frame", 0, nullptr, "60", "7.500000", "11.250000", 100},
      {"linked, the last size typed leads", 1017, "45", "90.000000", "30.000000", "45", 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.edit != 0) dialog.TextEdited(s.edit, s.typed);
    dialog.Clicked(kIdFramesButton);
    EXPECT_EQ(dialog.framesToUse(), s.frames);
    EXPECT_EQ(Text(1015), s.x);
    EXPECT_EQ(Text(1016), s.y);
    EXPECT_EQ(Text(1017), s.z);
  }

  // Unlinked, the typed texts stay through the change and reach the model.
  dialog.Clicked(kIdLinkSizesCheck);
  dialog.TextEdited(1016, "25");
  dialog.Clicked(kIdFramesButton);
  EXPECT_EQ(dialog.framesToUse(), 100u);
  EXPECT_EQ(Text(1015), "90.000000");
  EXPECT_EQ(Text(1016), "25");
  EXPECT_EQ(Text(1017), "45");
  dialog.Clicked(kIdSaveButton);
  const ModelFileHeader header = HeaderOf(FileBytes(dialog.lastWrittenPath()));
  EXPECT_EQ(header.frameCount, 100u);
  EXPECT_EQ(header.size[0], 90.0f);
  EXPECT_EQ(header.size[1], 25.0f);
  EXPECT_EQ(header.size[2], 45.0f);
}

TEST_F(DialogTest, DamagedFaceIsFoundAtTheLoad) {
  using namespace chunkbuild;
  // The second face of Box01 uses vertex 7 of its 4.
  const Chunk scene =
      Chunk(id::kMain)
          .child(Chunk(id::kObjectMesh)
                     .child(MeshObject("Box01", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 5}},
                                       {{0, 1, 2}, {0, 2, 7}})))
          .child(Chunk(id::kKeyframer).child(Frames(0, 10)));
  const std::string path = tree.Put(1, "broken.3ds", scene);
  LoadFile(path);
  EXPECT_EQ(messages.messages,
            std::vector<std::string>{"Cannot load " + path +
                                     ": object 0 (Box01) face 1 uses vertex 7 of 4."});
  EXPECT_EQ(dialog.sceneLoaded(), 0);
  ExpectNoSceneShown(dialog);
}

TEST_F(DialogTest, ToggleShowsTheProposalOfTheFramesUsed) {
  // A 1000 x 500 x 250 box that walks 600 along X: every frame measures
  // 1600 x 500 x 250 and proposes 200 x 62.5 x 31.25; one frame proposes
  // 125 x 62.5 x 31.25. What the edits show is what a save writes.
  dialog.Clicked(kIdEnemyKind);
  LoadFile(tree.Put(kEnemy, "tower.3ds", BoxScene("Tower", 1000, 500, 250, 100, 600)));
  ASSERT_EQ(dialog.linkSizes(), 1);
  EXPECT_EQ(Text(1015), "200.000000");
  struct Step {
    const char* caption;
    const char* originalX;
    const char* x;
  };
  const Step steps[] = {{"ONE/every", "1000.000000", "125.000000"},
                        {"one/EVERY", "1600.000000", "200.000000"}};
  // An enemy model starts with every frame, so the first click goes to one frame and the second
  // back. Both X measures are divided by 8, 1000 to 125 and 1600 to 200; Y and Z do not change
  // because the box walks along X alone.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.caption);
    dialog.Clicked(kIdFramesButton);
    EXPECT_EQ(Text(kIdFramesButton), s.caption);
    EXPECT_EQ(Text(kIdOriginalSizeX), s.originalX);
    EXPECT_EQ(Text(1015), s.x);
    EXPECT_EQ(Text(1016), "62.500000");
    EXPECT_EQ(Text(1017), "31.250000");
    EXPECT_EQ(dialog.linkSizes(), 1);
  }
}

TEST_F(DialogTest, EnterInASizeEditAppliesTheSizeAndClosesNothing) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  // Unlinked first, so that 60 in X leaves Y at its proposed 40. Once the box is checked again,
  // Enter in X applies the text already there and brings Y and Z to 20 and 30, with no new typing.
  dialog.Clicked(kIdLinkSizesCheck);
  dialog.TextEdited(1015, "60");
  EXPECT_EQ(Text(1016), "40.000000");
  dialog.Clicked(kIdLinkSizesCheck);
  dialog.EnterPressed(1015);
  EXPECT_EQ(Text(1016), "20.000000");
  EXPECT_EQ(Text(1017), "30.000000");
  // None of these may close the dialog. Afterwards X reads 60.000000 and no longer 60: its text
  // was written anew, its value is the same.
  for (int id : {kIdDestinationEdit, 1016, kIdSourceEdit, kIdLoadButton}) dialog.EnterPressed(id);
  EXPECT_EQ(Text(1015), "60.000000");
  EXPECT_FALSE(dialog.closed());
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(HeaderOf(FileBytes(dialog.lastWrittenPath())).size[0], 60.0f);
}

TEST_F(DialogTest, UnlinkedSizesLeaveTheOtherEditsAlone) {
  dialog.Clicked(kIdLinkSizesCheck);
  EXPECT_FALSE(C(kIdLinkSizesCheck).checked);
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  // The load takes over the state of the check box, so a box cleared beforehand keeps the scene
  // unlinked, and 60 in X leaves the proposed 40 and 60 in the other edits.
  EXPECT_EQ(dialog.linkSizes(), 0);
  dialog.TextEdited(1015, "60");
  EXPECT_EQ(Text(1015), "60");
  EXPECT_EQ(Text(1016), "40.000000");
  EXPECT_EQ(Text(1017), "60.000000");

  // Checking the box links them from then on.
  dialog.Clicked(kIdLinkSizesCheck);
  EXPECT_EQ(dialog.linkSizes(), 1);
  // The text is the same 60 as before. The edit event makes the others follow, whether or not the
  // text differs.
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
    for (const ModelKind& kind : kModelKinds) {
      EXPECT_EQ(C(kind.buttonId).checked, kind.buttonId == c.button);
    }
  }
  // The check boxes themselves flip on a click, whatever the kind.
  dialog.Clicked(kIdBoundingBoxCheck);
  EXPECT_FALSE(C(kIdBoundingBoxCheck).checked);
}

// What the dialog shows when Save is clicked is what the file holds: the kind
// checked then, its folder, the check box as it stands, the frames and sizes shown.
TEST_F(DialogTest, SaveWritesTheKindCheckedAtThatMoment) {
  messages.answer = true;  // Yes to replacing the model saved before
  constexpr std::uint32_t kDoor = 4;
  // The box walks 50 units along X over its 100 frames.
  LoadFile(tree.Put(1, "claw.3ds", BoxScene("Claw", 30, 10, 15, 100, 50)));
  dialog.Clicked(kIdSaveButton);
  const std::string objectModel = tree.KindFolder(1) + "\\claw.mod";
  const std::vector<char> objectFile = FileBytes(objectModel);
  ASSERT_EQ(objectFile.size(), BoxFileSize(1));
  EXPECT_EQ(HeaderOf(objectFile).modelKind, 1u);

  struct Step {
    int button;
    std::uint32_t kind;
    bool cover;
    std::uint32_t frames;
    const char* caption;
    const char* originalX;
    const char* newX;
  };
  const Step steps[] = {
      {kIdWallKind, kWall, false, 1, "ONE/every", "30.000000", "120.000000"},
      {kIdEnemyKind, kEnemy, true, 100, "one/EVERY", "80.000000", "160.000000"},
      {kIdDoorKind, kDoor, true, 100, "one/EVERY", "80.000000", "160.000000"},
      {kIdObjectsOnMapKind, 1, true, 1, "ONE/every", "30.000000", "120.000000"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.kind);
    dialog.Clicked(s.button);
    EXPECT_EQ(C(kIdBoundingBoxCheck).checked, s.cover);
    EXPECT_EQ(dialog.modelKind(), static_cast<std::int32_t>(s.kind));
    EXPECT_EQ(dialog.kindFolder(), tree.KindFolder(s.kind));
    EXPECT_EQ(dialog.framesToUse(), s.frames);
    EXPECT_EQ(Text(kIdFramesButton), s.caption);
    EXPECT_EQ(Text(kIdOriginalSizeX), s.originalX);
    EXPECT_EQ(Text(kIdNewSizeX), s.newX);

    dialog.Clicked(kIdSaveButton);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(dialog.lastWrittenPath(), tree.KindFolder(s.kind) + "\\claw.mod");
    const std::vector<char> file = FileBytes(dialog.lastWrittenPath());
    ASSERT_EQ(file.size(), BoxFileSize(s.frames));
    const ModelFileHeader header = HeaderOf(file);
    EXPECT_EQ(header.modelKind, s.kind);
    EXPECT_EQ(header.coverWithBoundingBox, s.cover ? 1u : 0u);
    EXPECT_EQ(header.frameCount, s.frames);
    EXPECT_EQ(FormatFixed(header.size[0]), s.newX);
  }
  // The first save of the objects' kind is as it was until the last step wrote it
  // again with the same settings.
  EXPECT_EQ(FileBytes(objectModel), objectFile);

  // The check box as it stands at the save, whatever the kind set it to.
  dialog.Clicked(kIdDoorKind);
  dialog.Clicked(kIdBoundingBoxCheck);
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(HeaderOf(FileBytes(tree.KindFolder(kDoor) + "\\claw.mod")).coverWithBoundingBox, 0u);
}

// Cancelling the file dialog, or choosing a path too long to use, keeps the scene
// loaded before with everything shown of it and typed into the dialog.
TEST_F(DialogTest, CancelledLoadChangesNothing) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  ASSERT_EQ(dialog.sceneLoaded(), 1);
  dialog.TextEdited(kIdNewSizeX, "60");
  dialog.TextEdited(kIdDestinationEdit, "stool");
  const std::vector<DialogControl> shown = dialog.controls();

  for (const std::optional<std::string>& chosen :
       {std::optional<std::string>(), std::optional<std::string>(std::string(300, 'n'))}) {
    messages.messages.clear();
    LoadFile(chosen);
    EXPECT_EQ(messages.messages.size(), chosen ? 1u : 0u);
    ASSERT_EQ(dialog.controls().size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE(shown[i].id);
      EXPECT_EQ(dialog.controls()[i].text, shown[i].text);
      EXPECT_EQ(dialog.controls()[i].enabled, shown[i].enabled);
      EXPECT_EQ(dialog.controls()[i].checked, shown[i].checked);
    }
    EXPECT_EQ(dialog.sceneLoaded(), 1);
    EXPECT_EQ(store().objectCount, 1);
    EXPECT_TRUE(KindButtonsDisabled(dialog));
  }
  messages.messages.clear();
  dialog.Clicked(kIdSaveButton);
  EXPECT_TRUE(messages.messages.empty());
  const ModelFileHeader header = HeaderOf(FileBytes(tree.KindFolder(1) + "\\stool.mod"));
  EXPECT_EQ(header.size[0], 60.0f);
  EXPECT_EQ(header.size[1], 20.0f);
}

TEST_F(DialogTest, FileWithoutFramesAnsweredNoLoadsNothingUsable) {
  LoadFile(tree.Put(1, "flat.3ds", BoxScene("Flat", 30, 10, 15, 0)));
  ASSERT_EQ(messages.questions.size(), 1u);
  EXPECT_NE(messages.questions[0].find("static model of one frame"), std::string::npos);
  ExpectNoSceneShown(dialog);
  // "No" is the user's own answer: no second box tells it again.
  EXPECT_TRUE(messages.messages.empty());

  dialog.Clicked(kIdSaveButton);
  EXPECT_TRUE(FileBytes(tree.KindFolder(1) + "\\flat.mod").empty());
  EXPECT_EQ(messages.messages, std::vector<std::string>{"Load a .3ds file first."});

  // The next load releases that scene and goes on as usual.
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  EXPECT_EQ(dialog.sceneLoaded(), 1);
  EXPECT_EQ(store().objectCount, 1);
  EXPECT_EQ(messages.questions.size(), 1u);
}

// Two meshes of the file's axes without keyframer data; the second has local axes
// (turned a quarter about Z, origin at (100, 0, 0)) that the reader corrects its
// vertices by. A static model keeps the file's coordinates.
chunkbuild::Chunk StaticScene(bool withFramesZeroToZero) {
  using namespace chunkbuild;
  // Two triangles that make up one four-cornered face; both meshes use this list.
  const std::vector<Tri> faces = {{0, 1, 2}, {0, 2, 3}};
  Chunk mesh = Container(
      id::kObjectMesh, MeshObject("Step", {{0, 0, 0}, {40, 0, 0}, {40, 20, 0}, {0, 20, 10}}, faces),
      ObjectBlock("Table").child(
          Chunk(id::kTriMesh)
              .child(VertexList({{100, 0, 0}, {100, 10, 0}, {90, 10, 30}, {90, 0, 30}}))
              .child(FaceList(faces))
              .child(LocalAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {100, 0, 0}))));
  Chunk main = Chunk(id::kMain).child(mesh);
  // The second form has a keyframer part, but its frames run from 0 to 0 and it has a node for the
  // Table alone. It has to give the same model as the form without that part.
  if (withFramesZeroToZero) {
    main.child(Container(id::kKeyframer, Frames(0, 0), Node(id::kObjectNode, "Table")));
  }
  return main;
}

TEST_F(DialogTest, SceneWithoutAnimationConvertsAsAStaticModel) {
  messages.answer = true;
  for (bool framesZeroToZero : {false, true}) {
    SCOPED_TRACE(framesZeroToZero);
    dialog.Clicked(kIdEnemyKind);  // a kind that would use every frame
    LoadFile(tree.Put(kEnemy, "stair.3ds", StaticScene(framesZeroToZero)));
    EXPECT_TRUE(dialog.staticScene());
    EXPECT_EQ(dialog.sceneLoaded(), 1);
    EXPECT_EQ(Text(kIdFramesInFileEdit), "1");
    EXPECT_EQ(Text(kIdFramesButton), "one/EVERY");
    // From x 0 to 100, file y 0 to 20 (the model's Z), file z 0 to 30 (its Y).
    EXPECT_EQ(Text(kIdOriginalSizeX), "100.000000");
    EXPECT_EQ(Text(kIdOriginalSizeX + 1), "30.000000");
    EXPECT_EQ(Text(kIdOriginalSizeX + 2), "20.000000");
    dialog.Clicked(kIdSaveButton);
    const std::vector<char> file = FileBytes(tree.KindFolder(kEnemy) + "\\stair.mod");
    ASSERT_EQ(file.size(), sizeof(ModelFileHeader) + sizeof(ModelFrame) + 4 * 52 + 8 * 40);
    const ModelFileHeader header = HeaderOf(file);
    EXPECT_EQ(header.frameCount, 1u);
    EXPECT_EQ(header.objectCount, 2u);
    // The proposal keeps 100 x 30 x 20, about the centre (50, 15, 10): the table's
    // third vertex, (90, 10, 30) in the file, lands at (40, 15, 0).
    std::vector<ModelVertex> vertices(8);
    std::memcpy(vertices.data(), file.data() + file.size() - 8 * sizeof(ModelVertex),
                8 * sizeof(ModelVertex));
    EXPECT_FLOAT_EQ(vertices[6].position[0], 40.0f);
    EXPECT_FLOAT_EQ(vertices[6].position[1], 15.0f);
    EXPECT_FLOAT_EQ(vertices[6].position[2], 0.0f);
    EXPECT_FLOAT_EQ(vertices[0].position[0], -50.0f);
  }
  // Twice the static question; the second save also asks to replace the first's model.
  ASSERT_EQ(messages.questions.size(), 3u);
  EXPECT_NE(messages.questions[2].find("stair.mod already exists. Replace it?"), std::string::npos);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(DialogTest, SourceEditShowsTheEndOfThePath) {
  // A path given relative to the working folder, shorter than the edit's 27.
  const std::filesystem::path working = std::filesystem::current_path();
  // The working folder belongs to the whole process. It is changed for the relative name and put
  // back straight after the load, since later tests depend on it.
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
  // The file name has 28 characters, one more than the edit shows, so even its first letter is cut
  // off.
  EXPECT_EQ(Text(kIdSourceEdit), std::string("a_rather_long_model_name.3ds").substr(1));
}

TEST_F(DialogTest, BadFilesAreMessagesAndTheDialogGoesOn) {
  const std::string notes = tree.KindFolder(1) + "\\notes.3ds";
  ASSERT_TRUE(chunkbuild::WriteBytes(notes, {'X', 'Y', 'Z', 0, 0, 0}).ok());
  const chunkbuild::Bytes whole = BoxScene("Cut", 30, 10, 15, 100).bytes();
  const std::string cut = tree.KindFolder(1) + "\\cut.3ds";
  ASSERT_TRUE(chunkbuild::WriteBytes(cut, chunkbuild::Bytes(whole.begin(), whole.end() - 7)).ok());
  const std::string folder = tree.KindFolder(1) + "\\folder.3ds";
  std::filesystem::create_directories(tree.root() / "(Developer Files)" / "Models" /
                                      "ObjectonMapModels.mod" / "folder.3ds");
  const char* cannotOpen = "\nCouldn't open any fucking file\n\nOrvandel filename.3ds\n";
  struct Case {
    std::string path;
    std::string console;  // what standard output gets after the reader's "\n\n\n"
    std::string message;
  };
  const Case cases[] = {
      {notes, "\nYou should enter a 3ds-file\n", "notes.3ds: not a .3ds file"},
      {tree.KindFolder(1) + "\\gone.3ds", cannotOpen, "gone.3ds: cannot open the file"},
      {folder, cannotOpen, "folder.3ds: is a folder"},
      {cut, "", "cut.3ds: cut short at offset " + std::to_string(whole.size() - 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
    ASSERT_EQ(dialog.sceneLoaded(), 1);
    messages.messages.clear();
    EXPECT_EQ(LoadFile(c.path), "\n\n\n" + c.console);
    ASSERT_EQ(messages.messages.size(), 1u);
    const std::string& shown = messages.messages[0];
    EXPECT_EQ(shown.rfind("Cannot load ", 0), 0u) << shown;
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;  // no console wording
    EXPECT_FALSE(dialog.closed());
    EXPECT_EQ(store().objectCount, 0);
    ExpectNoSceneShown(dialog);
    dialog.Clicked(kIdSaveButton);
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1], "Load a .3ds file first.");
  }
  EXPECT_TRUE(FileBytes(tree.KindFolder(1) + "\\cut.mod").empty());
}

// Cuts spread over every real sample: none of them gives a model, even with the
// question about a file without animation answered Yes.
TEST_F(DialogTest, NoCutOfARealSampleGivesAModel) {
  const std::vector<std::filesystem::path> samples = SampleFiles();
  ASSERT_FALSE(samples.empty()) << "KS_SAMPLES_DIR holds no samples";
  messages.answer = true;
  constexpr std::size_t kCutsPerSample = 98;
  const std::string path = tree.KindFolder(1) + "\\cut.3ds";
  int refused = 0;
  for (const std::filesystem::path& sample : samples) {
    const chunkbuild::Bytes whole = SampleBytes(sample);
    for (std::size_t k = 0; k < kCutsPerSample; ++k) {
      const std::size_t length = 2 + k * (whole.size() - 2) / kCutsPerSample;
      SCOPED_TRACE(sample.filename().string() + " cut to " + std::to_string(length));
      ASSERT_TRUE(chunkbuild::WriteBytes(
                      path, chunkbuild::Bytes(whole.begin(),
                                              whole.begin() + static_cast<std::ptrdiff_t>(length)))
                      .ok());
      messages.messages.clear();
      LoadFile(path);
      dialog.Clicked(kIdSaveButton);
      ASSERT_EQ(messages.messages.size(), 2u);
      refused += messages.messages[0].find("cut.3ds: cut short at offset " +
                                           std::to_string(length) + ": ") != std::string::npos;
    }
  }
  EXPECT_EQ(refused, static_cast<int>(samples.size() * kCutsPerSample));
  EXPECT_TRUE(FileBytes(tree.KindFolder(1) + "\\cut.mod").empty());
  EXPECT_TRUE(messages.questions.empty());
  EXPECT_TRUE(messages.notes.empty());
}

TEST_F(DialogTest, TypedNameIsTheModelsName) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  for (const char* name : {"", "a/b", "a\\b", "c:", "x*", "why?", "say\"", "<a", "b>", "a|b",
                           "tab\t", "\x7F", "..", " chair", "chair ", "CON", "lpt1.mod", ".mod"}) {
    SCOPED_TRACE(name);
    messages.messages.clear();
    dialog.TextEdited(kIdDestinationEdit, name);
    dialog.Clicked(kIdSaveButton);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("Destination name"), std::string::npos);
  }
  // A typed extension is not doubled.
  dialog.TextEdited(kIdDestinationEdit, "table 2.mod");
  EXPECT_EQ(dialog.destinationName(), "table 2.mod");
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(dialog.lastWrittenPath(), tree.KindFolder(1) + "\\table 2.mod");
  EXPECT_STREQ(HeaderOf(FileBytes(dialog.lastWrittenPath())).name, "table 2");
  // Only the source and the model named as typed are in the folder.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(
           tree.root() / "(Developer Files)" / "Models" / "ObjectonMapModels.mod")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"chair.3ds", "table 2.mod"}));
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
  std::snprintf(tree.paths().firstRoot, sizeof tree.paths().firstRoot, "%s",
                std::string(240, 'r').c_str());
  // 240 characters and the 18 of "\(Developer Files)" already make 258, more than a path field
  // holds. The load fails before the chooser is asked, so the number of requests stays at the 1
  // from above.
  LoadFile(std::string("never.3ds"));
  EXPECT_EQ(chooser.requests().size(), 1u);
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_NE(messages.messages[1].find("model folder"), std::string::npos);
}

TEST_F(DialogTest, FileNameWithoutModelNameIsSavedOnceNamed) {
  LoadFile(tree.Put(1, ".3ds", BoxScene("Dot", 30, 10, 15, 100)));
  EXPECT_EQ(dialog.sceneLoaded(), 1);
  // The model name is what stands before the extension, which is nothing here. The scene is loaded
  // all the same, and just the save is refused until a name is typed.
  EXPECT_EQ(dialog.destinationName(), "");
  dialog.Clicked(kIdSaveButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].find("no name"), std::string::npos);
  EXPECT_TRUE(FileBytes(tree.KindFolder(1) + "\\.mod").empty());
  EXPECT_TRUE(KindButtonsEnabled(dialog));
  dialog.TextEdited(kIdDestinationEdit, "dot");
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(FileBytes(tree.KindFolder(1) + "\\dot.mod").size(), BoxFileSize(1));
}

TEST_F(DialogTest, FailedSaveIsShownAndGivesTheKindButtonsBack) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  // The folder goes away after the load, together with the source file. The scene is held in
  // memory, so it is the writing that fails and not the reading.
  std::filesystem::remove_all(tree.root() / "(Developer Files)" / "Models" /
                              "ObjectonMapModels.mod");
  dialog.Clicked(kIdSaveButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].find("does not exist"), std::string::npos);
  EXPECT_EQ(dialog.lastWrittenPath(), "");
  EXPECT_TRUE(messages.notes.empty());
  // A failed save enables the kind buttons as a successful one does, and the scene stays loaded.
  EXPECT_TRUE(KindButtonsEnabled(dialog));
  EXPECT_EQ(dialog.sceneLoaded(), 1);
}

// Work is not lost without a word: closing after a load that was not saved asks,
// and so does a save over a model file of the same name.
TEST_F(DialogTest, ClosingUnsavedWorkAndSavingOverAModelAsk) {
  const std::string chair = tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100));
  LoadFile(chair);
  ASSERT_EQ(dialog.sceneLoaded(), 1);
  messages.answer = false;
  dialog.CloseRequested();
  ASSERT_EQ(messages.questions.size(), 1u);
  EXPECT_EQ(messages.questions[0],
            "The model of " + chair + " was not saved. Exit without saving it?");
  EXPECT_FALSE(dialog.closed());
  EXPECT_EQ(dialog.sceneLoaded(), 1);

  dialog.Clicked(kIdSaveButton);
  const std::string model = tree.KindFolder(1) + "\\chair.mod";
  const std::vector<char> first = FileBytes(model);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(messages.questions.size(), 1u);  // a new file: nothing to ask
  // Saving again over it: No keeps the file as it was, Yes replaces it.
  dialog.TextEdited(kIdNewSizeX, "45");
  dialog.Clicked(kIdSaveButton);
  ASSERT_EQ(messages.questions.size(), 2u);
  EXPECT_NE(messages.questions[1].find("chair.mod already exists. Replace it?"), std::string::npos)
      << messages.questions[1];
  EXPECT_EQ(FileBytes(model), first);
  messages.answer = true;
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(messages.questions.size(), 3u);
  EXPECT_NE(FileBytes(model), first);

  // Saved: Exit asks nothing.
  messages.answer = false;
  dialog.Clicked(kIdExit);
  EXPECT_TRUE(dialog.closed());
  EXPECT_EQ(messages.questions.size(), 3u);
}

TEST_F(DialogTest, ExitAndEscapeCloseTheDialog) {
  dialog.Clicked(kIdExit);
  EXPECT_TRUE(dialog.closed());

  // The first dialog is closed by now, so the second way out is tried on a new one, with a chooser
  // of its own.
  PresetChooser otherChooser;
  ConverterDialog other(tree.paths(), otherChooser, messages, console);
  other.CloseRequested();
  EXPECT_TRUE(other.closed());
}

TEST_F(DialogTest, DisabledControlsTakeNoEvents) {
  // Before a load the frames button is disabled, as are the source and the original sizes. Events
  // sent to them are dropped by the dialog itself, so their texts stay as at the start.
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
  // Of the 5 characters too many none is kept: the text is cut at the limit and not refused as a
  // whole.
  EXPECT_EQ(Text(kIdDestinationEdit).size(), kDefaultInputLimit);
}

}  // namespace

TEST_F(DialogTest, AGltfFileOfSeveralAnimationsAsksWhichOneBeforeMeasuring) {
  dialog.Clicked(kIdEnemyKind);
  const std::string path = PutTwoAnimations(tree);
  messages.chosen = 1;
  LoadFile(path);
  ASSERT_EQ(messages.offered, (std::vector<std::string>{"Walk", "animation 1"}));
  EXPECT_EQ(messages.questions.back(), "Which animation of " + path + " do you want to convert?");
  EXPECT_EQ(dialog.sceneLoaded(), 1);
  EXPECT_EQ(dialog.destinationName(), "Fox");
  EXPECT_EQ(dialog.framesInFile(), 60u);
  EXPECT_EQ(Text(kIdFramesInFileEdit), "60");
  // The second animation lifts it 1 m by 2 s; frame 59, the last measured, is 59/60 of the way.
  EXPECT_EQ(Text(kIdOriginalSizeX + 1), "198.333328");

  messages.chosen = std::nullopt;
  LoadFile(path);
  EXPECT_EQ(dialog.sceneLoaded(), 0);
  ASSERT_FALSE(messages.messages.empty());
  EXPECT_EQ(messages.messages.back(),
            "Nothing to convert: no animation of " + path + " was chosen.");
  EXPECT_TRUE(C(kIdEnemyKind).enabled);
}
