// A file named on karvex's command line or dropped on the dialog loads as the
// file chosen after "Load 3ds file" does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/host_file.h"
#include "converter/dialog/start_up.h"
#include "tests/converter/dialog/dialog_fixture.h"

using namespace converter;

namespace {

// Feeds files to the dialog through OpenFile and FilesDropped and compares the outcome with
// LoadFile, which goes through the fixture's file chooser. The chooser, messages and console
// record what the dialog asked and said, and they add up within a test, so the expected counts
// depend on the order of the calls. The last test needs no dialog: it checks how
// ParseKarvexArguments turns a command line into one absolute path or an error.
constexpr std::uint32_t kWall = 2;

TEST_F(DialogTest, OpenedFileLoadsWithoutTheFileDialogAndSavesAsTheCheckedKind) {
  // The kind is clicked before the file is opened because a loaded scene disables this button, as
  // the check of it below shows.
  dialog.Clicked(kIdWallKind);
  const std::string path = tree.Put(kWall, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100));
  dialog.OpenFile(path);
  EXPECT_TRUE(chooser.requests().empty());
  ASSERT_EQ(dialog.sceneLoaded(), 1);
  EXPECT_EQ(dialog.sourcePath(), path);
  EXPECT_EQ(Text(kIdDestinationEdit), "chair");
  EXPECT_EQ(Text(kIdFramesButton), "ONE/every");
  EXPECT_FALSE(C(kIdWallKind).enabled);
  // The reader's lines go to the console as for a load through the file dialog.
  EXPECT_NE(console.text().find("Chair"), std::string::npos);

  dialog.Clicked(kIdSaveButton);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(dialog.lastWrittenPath(), tree.KindFolder(kWall) + "\\chair.mod");
  EXPECT_EQ(HeaderOf(FileBytes(dialog.lastWrittenPath())).modelKind, kWall);
}

TEST_F(DialogTest, OpenedOrDroppedFileThatFailsSaysWhatLoadSays) {
  const std::string notes = tree.KindFolder(1) + "\\notes.3ds";
  // Six bytes are no more than one chunk header, and its id is not the 0x4D4D that a .3ds file
  // starts with.
  ASSERT_TRUE(chunkbuild::WriteBytes(notes, {'X', 'Y', 'Z', 0, 0, 0}).ok());
  const std::string folder = (tree.root() / "drop.3ds").string();
  std::filesystem::create_directories(folder);
  for (const std::string& path : {notes, folder, tree.KindFolder(1) + "\\gone.3ds"}) {
    SCOPED_TRACE(path);
    // Cleared for each path, so that message 0 is the one LoadFile causes; the other two ways are
    // held to its wording.
    messages.messages.clear();
    LoadFile(path);
    ASSERT_EQ(messages.messages.size(), 1u);
    const std::string clicked = messages.messages[0];
    dialog.OpenFile(path);
    dialog.FilesDropped({path});
    // Three equal messages: one each from LoadFile, OpenFile and FilesDropped.
    EXPECT_EQ(messages.messages, std::vector<std::string>(3, clicked));
    EXPECT_EQ(dialog.sceneLoaded(), 0);
    EXPECT_FALSE(dialog.closed());
    EXPECT_TRUE(C(kIdWallKind).enabled);
  }
}

// Dropped over a model that was not saved, a file replaces it as a click on "Load
// 3ds file" does, without a question; several files at once change nothing.
TEST_F(DialogTest, DroppedFileReplacesTheLoadedSceneAndSeveralAreRefused) {
  LoadFile(tree.Put(1, "chair.3ds", BoxScene("Chair", 30, 10, 15, 100)));
  ASSERT_EQ(dialog.sceneLoaded(), 1);
  const std::string table = tree.Put(1, "table.3ds", BoxScene("Table", 20, 20, 10, 1));
  const std::string lamp = tree.Put(1, "lamp.3ds", BoxScene("Lamp", 5, 5, 40, 1));

  dialog.FilesDropped({table, lamp});
  EXPECT_EQ(messages.messages,
            std::vector<std::string>{"Drop one file at a time: 2 files were dropped."});
  EXPECT_EQ(dialog.destinationName(), "chair");
  EXPECT_EQ(dialog.sceneLoaded(), 1);
  // An empty drop is ignored: the only message is still the one about two files.
  dialog.FilesDropped({});
  EXPECT_EQ(messages.messages.size(), 1u);

  dialog.FilesDropped({table});
  EXPECT_TRUE(messages.questions.empty());
  // Still 1 after a second scene, so this value does not count loads.
  EXPECT_EQ(dialog.sceneLoaded(), 1);
  EXPECT_EQ(dialog.destinationName(), "table");
  EXPECT_EQ(Text(kIdOriginalSizeX), "20.000000");
  // The one request comes from LoadFile at the top; the drops added none.
  EXPECT_EQ(chooser.requests().size(), 1u);

  messages.answer = true;  // Yes: close without saving the table
  dialog.CloseRequested();
  // Once the dialog has closed, a drop no longer replaces the scene.
  dialog.FilesDropped({lamp});
  EXPECT_EQ(dialog.destinationName(), "table");
}

TEST(KarvexArguments, TakeOneFileAsAFullPathAndRefuseTheRest) {
  // Not empty at the start, to show that parsing no arguments clears it.
  std::string file = "left over";
  ASSERT_TRUE(ParseKarvexArguments({}, file).ok());
  EXPECT_EQ(file, "");

  ASSERT_TRUE(ParseKarvexArguments({"chair.3ds"}, file).ok());
  const std::filesystem::path full = common::FileSystemPath(file);
  EXPECT_TRUE(full.is_absolute()) << file;
  EXPECT_EQ(full, std::filesystem::current_path() / "chair.3ds");

  // A path that is already absolute comes back unchanged, non-ASCII letter and upper-case
  // extension included.
  const std::filesystem::path elsewhere = std::filesystem::current_path() / "models" / "Löwe.3DS";
  ASSERT_TRUE(ParseKarvexArguments({common::PathText(elsewhere)}, file).ok());
  EXPECT_EQ(file, common::PathText(elsewhere));

  struct Refused {
    std::vector<std::string> arguments;
    const char* says;
  };
  const Refused refused[] = {
      {{"-x"}, "unknown option -x"},
      {{"chair.3ds", "--frames"}, "unknown option --frames"},
      {{"chair.3ds", "table.3ds"}, "one file at a time, not also table.3ds"},
      {{""}, "an empty file name"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.says);
    const common::Status parsed = ParseKarvexArguments(r.arguments, file);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.message(), std::string("karvex: ") + r.says);
  }
}

}  // namespace
