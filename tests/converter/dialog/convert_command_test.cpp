/*
 * Checks how karvex-convert's arguments become a ConvertRequest, and that running such a request
 * writes the same bytes as the same choices clicked in the dialog. The parsing test touches no
 * files, while the DialogTest ones use the fixture's folder tree, chooser, messages and console.
 * In the comparison the dialog saves first, its bytes are kept and its model is deleted, so the
 * file compared afterwards can only come from RunConversion.
 */
#include "converter/dialog/convert_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/dialog/dialog_text.h"
#include "tests/converter/dialog/dialog_fixture.h"

using namespace common;
using namespace converter;

namespace {

TEST(ConvertArgumentsTest, OptionsKindAndFile) {
  // One request serves every call in this test, so each successful parse must also reset what the
  // call before it set.
  ConvertRequest request;
  ASSERT_TRUE(ParseConvertArguments({"--config", "c/config.cfg", "--frames", "every",
                                     "--no-bounding-box", "3", "a b.3ds"},
                                    request)
                  .ok());
  EXPECT_EQ(request.configFile, "c/config.cfg");
  EXPECT_EQ(request.frames, FrameChoice::Every);
  EXPECT_TRUE(request.noBoundingBox);
  EXPECT_EQ(request.modelKind, 3u);
  EXPECT_EQ(request.sourcePath, "a b.3ds");

  EXPECT_TRUE(request.pageFile.empty());

  // Options may also follow the file. Those left out fall back: noBoundingBox from true to false,
  // configFile from c/config.cfg to empty.
  ASSERT_TRUE(
      ParseConvertArguments({"6", "x.3ds", "--frames", "one", "--html", "x.html"}, request).ok());
  EXPECT_EQ(request.frames, FrameChoice::One);
  EXPECT_EQ(request.pageFile, "x.html");
  EXPECT_FALSE(request.noBoundingBox);
  EXPECT_TRUE(request.configFile.empty());

  // Several files, the first one first; --quiet.
  ASSERT_TRUE(ParseConvertArguments({"--quiet", "3", "x.3ds", "y.glb"}, request).ok());
  EXPECT_TRUE(request.quiet);
  EXPECT_EQ(request.sourcePaths, (std::vector<std::string>{"x.3ds", "y.glb"}));
  EXPECT_EQ(request.sourcePath, "x.3ds");

  // Kinds run from 1 to 6, so 0 and 7 are refused, as is text that is not wholly a number, such as
  // 3a. A missing file, an option without its value, an unknown frame choice and an empty value
  // fail too.
  const std::vector<std::vector<std::string>> refused = {{},
                                                         {"3"},
                                                         {"0", "x.3ds"},
                                                         {"7", "x.3ds"},
                                                         {"3a", "x.3ds"},
                                                         {"-3", "x.3ds"},
                                                         {"--frames"},
                                                         {"--frames", "all", "3", "x.3ds"},
                                                         {"--config", "", "3", "x.3ds"},
                                                         {"--html", "", "3", "x.3ds"}};
  for (const auto& arguments : refused) {
    const Status s = ParseConvertArguments(arguments, request);
    EXPECT_FALSE(s.ok()) << ::testing::PrintToString(arguments);
    EXPECT_NE(s.message().find("usage: karvex-convert"), std::string::npos);
  }
}

// The dialog and karvex-convert run the same conversion steps: the same choices
// give the same bytes.
TEST_F(DialogTest, CommandLineWritesWhatTheDialogWrites) {
  messages.answer = true;  // Yes to replacing the model written before
  constexpr std::uint32_t kEnemy = 3;
  const std::string source = tree.Put(kEnemy, "walker.3ds", BoxScene("Walker", 30, 10, 15, 20, 50));
  const std::string model = tree.KindFolder(kEnemy) + "\\walker.mod";
  struct Case {
    const char* what;
    FrameChoice frames;
    bool noBoundingBox;
    const char* size;  // typed into the new X size with the sizes linked; null: none
  };
  const Case cases[] = {
      {"the kind's defaults", FrameChoice::Default, false, nullptr},
      {"one frame, no bounding box, a size", FrameChoice::One, true, "45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new dialog for each case starts from the defaults, so no click or typed size carries over.
    ConverterDialog byHand(tree.paths(), chooser, messages, console);
    // The kind comes first because choosing it sets the bounding-box check box and the frames
    // default; a later click on it would undo the choices below.
    byHand.Clicked(kIdEnemyKind);
    // The enemy kind checks this box, so one click clears it.
    if (c.noBoundingBox) byHand.Clicked(kIdBoundingBoxCheck);
    chooser.set_path(source);
    byHand.Clicked(kIdLoadButton);
    // The button is disabled until a scene is loaded. The enemy kind starts with every frame, so
    // one click changes to one.
    if (c.frames == FrameChoice::One) byHand.Clicked(kIdFramesButton);
    if (c.size != nullptr) byHand.TextEdited(kIdNewSizeX, c.size);
    byHand.Clicked(kIdSaveButton);
    ASSERT_TRUE(messages.messages.empty()) << messages.messages[0];
    const std::vector<char> fromDialog = FileBytes(model);
    ASSERT_FALSE(fromDialog.empty());
    // remove returns true only when the file was there, which also proves that the dialog wrote it
    // to this folder.
    ASSERT_TRUE(std::filesystem::remove(tree.root() / "(Developer Files)" / "Models" /
                                        "EnemyModels.mod" / "walker.mod"));

    ConvertRequest request;
    request.modelKind = kEnemy;
    request.sourcePath = source;
    request.frames = c.frames;
    request.noBoundingBox = c.noBoundingBox;
    if (c.size != nullptr) {
      // The request takes all three sizes, while the dialog worked out Y and Z from X. For one
      // frame of 30 x 10 x 15, typing 45 gives 15 and 22.5, read back here from the edits.
      const DialogControl* y = byHand.FindControl(kIdNewSizeX + 1);
      const DialogControl* z = byHand.FindControl(kIdNewSizeX + 2);
      request.newSize = {*ParseNewSize(c.size), *ParseNewSize(y->text), *ParseNewSize(z->text)};
    }
    std::string written;
    ASSERT_TRUE(RunConversion(tree.paths(), request, console, written).ok());
    EXPECT_EQ(written, FullHostPath(model));
    EXPECT_EQ(FileBytes(model), fromDialog);
  }
}

TEST_F(DialogTest, CommandLineRefusesAFileNameThatNamesNoModel) {
  // A device name such as con.3ds cannot even be written on Windows: a name made
  // only of dots stands for the names a file can hold but a model cannot.
  const std::string source = tree.Put(1, "....3ds", BoxScene("Dots", 30, 10, 15, 20));
  ConvertRequest request;
  request.modelKind = 1;
  request.sourcePath = source;
  std::string written;
  const Status refused = RunConversion(tree.paths(), request, console, written);
  ASSERT_FALSE(refused.ok());
  // Without its .3ds the file name leaves three dots, and the message points to the option that
  // helps.
  EXPECT_NE(refused.message().find("... is made only of dots; --name"), std::string::npos)
      << refused.message();
  EXPECT_EQ(console.text(), "");  // refused before the file is read

  // The same request passes once it has a name, which replaces the one taken from the file. It
  // only begins like the device name con, so it is accepted.
  request.name = "console";
  ASSERT_TRUE(RunConversion(tree.paths(), request, console, written).ok());
  EXPECT_EQ(written, FullHostPath(tree.KindFolder(1) + "\\console.mod"));
}

}  // namespace
