// What the dialog remembers between runs: the settings file, read defensively, and
// the dialog that starts from it. Every test names a settings file of its own.
#include "converter/dialog/dialog_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/host_file.h"
#include "tests/common/scratch_dir.h"
#include "tests/converter/dialog/dialog_fixture.h"

using namespace converter;

namespace {

constexpr std::uint32_t kWall = 2;
constexpr std::uint32_t kEnemy = 3;

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DialogSettings, GarbageOrAMissingFileGivesTheDefaults) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "settings.cfg";
  const std::string folder = dir.pathText();
  struct Case {
    const char* name;
    std::string text;
    std::string folder;
    std::uint32_t kind;
  };
  const Case cases[] = {
      {"both", "source-folder=" + folder + "\nkind=3\n", folder, 3},
      {"CR LF lines, no last line end", "kind=6\r\nsource-folder=" + folder + "\r\n", folder, 6},
      {"empty", "", "", 0},
      {"kinds outside 1-6", "kind=0\nkind=7\nkind=-1\nkind=33\nkind=\nkind=3x\n", "", 0},
      {"a folder that is gone", "source-folder=" + folder + "/gone\nkind=2", "", 2},
      {"a file for a folder", "source-folder=" + file.string() + "\n", "", 0},
      {"a folder longer than a path", "source-folder=" + folder + std::string(300, '/'), "", 0},
      {"not UTF-8", "source-folder=" + folder + "\xff\n", "", 0},
      {"a NUL", "source-folder=" + folder + std::string(1, '\0') + "\nkind=4", "", 4},
      {"binary", std::string("\0\1\2\xfe\xff kind=5 \n=\n\n", 16), "", 0},
      {"unknown keys", "colour=red\nKIND=4\n kind=4\n", "", 0},
      {"too long to be ours",
       "kind=1\n" + std::string(static_cast<std::size_t>(kSettingsFileLimit), '#'), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(file, c.text);
    const DialogSettings read = ReadDialogSettings(file.string());
    EXPECT_EQ(read.sourceFolder, c.folder);
    EXPECT_EQ(read.modelKind, c.kind);
  }
  const DialogSettings none = ReadDialogSettings((dir.path() / "none.cfg").string());
  EXPECT_EQ(none.sourceFolder, "");
  EXPECT_EQ(none.modelKind, 0u);
  EXPECT_EQ(ReadDialogSettings(folder).modelKind, 0u);  // a folder for the file
}

TEST(DialogSettings, WrittenInAFolderOfTheirOwnAndReadBack) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "config" / "karvex" / "settings.cfg";
  ASSERT_TRUE(WriteDialogSettings(file.string(), {dir.pathText(), kEnemy}).ok());
  const DialogSettings read = ReadDialogSettings(file.string());
  EXPECT_EQ(read.sourceFolder, dir.pathText());
  EXPECT_EQ(read.modelKind, kEnemy);
  // Only the file itself: the temporary file was renamed into place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
  // Nothing to remember leaves only the file's first line.
  ASSERT_TRUE(WriteDialogSettings(file.string(), {}).ok());
  EXPECT_EQ(ReadText(file), "# Karvex: what the converter dialog remembers between runs.\n");
  // A folder where the settings folder should be: an error, nothing written.
  std::filesystem::create_directories(dir.path() / "taken");
  WriteText(dir.path() / "taken" / "karvex", "a file");
  EXPECT_FALSE(
      WriteDialogSettings((dir.path() / "taken" / "karvex" / "settings.cfg").string(), {}).ok());
}

#if !defined(_WIN32)
// Sets an environment variable for the test's time; unset when value is null.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DialogSettings, FileIsInTheUsersConfigFolderUnlessTheVariableNamesOne) {
  ScopedVariable home("HOME", "/home/ana");
  {
    ScopedVariable named(kSettingsVariable, "/tmp/test-settings.cfg");
    ScopedVariable config("XDG_CONFIG_HOME", "/home/ana/cfg");
    EXPECT_EQ(DialogSettingsFile(), "/tmp/test-settings.cfg");
  }
  ScopedVariable named(kSettingsVariable, nullptr);
  {
    ScopedVariable config("XDG_CONFIG_HOME", "/home/ana/cfg");
    EXPECT_EQ(common::HostPath(DialogSettingsFile()), "/home/ana/cfg/karvex/settings.cfg");
  }
  for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
    ScopedVariable config("XDG_CONFIG_HOME", ignored);
    EXPECT_EQ(common::HostPath(DialogSettingsFile()), "/home/ana/.config/karvex/settings.cfg");
  }
  ScopedVariable noHome("HOME", nullptr);
  ScopedVariable noConfig("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(DialogSettingsFile(), "");
}
#else
TEST(DialogSettings, FileIsInTheUsersAppDataUnlessTheVariableNamesOne) {
  ASSERT_EQ(_putenv_s(kSettingsVariable, "C:\\t\\test-settings.cfg"), 0);
  EXPECT_EQ(DialogSettingsFile(), "C:\\t\\test-settings.cfg");
  ASSERT_EQ(_putenv_s(kSettingsVariable, ""), 0);  // unset
  const std::optional<std::string> appData = common::EnvironmentText("APPDATA");
  ASSERT_TRUE(appData);
  EXPECT_EQ(DialogSettingsFile(), *appData + "\\Karvex\\settings.cfg");
}
#endif

// A dialog of each run with one settings file between them.
class RememberingDialogTest : public DialogTest {
 protected:
  RememberingDialogTest() { std::filesystem::create_directories(art_); }

  // A second run: a new dialog with the same settings file.
  std::unique_ptr<ConverterDialog> NextRun() {
    return std::make_unique<ConverterDialog>(tree.paths(), chooser, messages, console,
                                             settingsFile_.string());
  }
  // Clicks Load in a dialog and gives the folder its file-open dialog started in.
  std::string LoadFolderOf(ConverterDialog& run, std::optional<std::string> path) {
    chooser.set_path(std::move(path));
    run.Clicked(kIdLoadButton);
    return chooser.requests().back().initialFolder;
  }
  std::string ArtFile(const char* name) const {
    const std::string path = (art_ / name).string();
    EXPECT_TRUE(BoxScene("Chair", 30, 10, 15, 100).writeTo(path).ok());
    return path;
  }

  const std::filesystem::path art_ = tree.root() / "art" / "exports";
  const std::filesystem::path settingsFile_ = tree.root() / "user" / "karvex" / "settings.cfg";
};

TEST_F(RememberingDialogTest, NextRunStartsWithTheKindSavedAndTheFolderOfTheSource) {
  std::unique_ptr<ConverterDialog> first = NextRun();
  EXPECT_TRUE(first->FindControl(kIdObjectsOnMapKind)->checked);
  first->Clicked(kIdWallKind);
  EXPECT_EQ(LoadFolderOf(*first, ArtFile("chair.3ds")), tree.KindFolder(kWall));
  // Within the run, too, the next file is looked for beside the last one.
  EXPECT_EQ(LoadFolderOf(*first, std::nullopt), art_.string());
  // A load records the folder; only a save records the kind.
  EXPECT_EQ(ReadDialogSettings(settingsFile_.string()).modelKind, 0u);
  first->Clicked(kIdSaveButton);
  ASSERT_EQ(first->lastWrittenPath(), tree.KindFolder(kWall) + "\\chair.mod");
  EXPECT_EQ(ReadText(settingsFile_),
            "# Karvex: what the converter dialog remembers between runs.\nsource-folder=" +
                art_.string() + "\nkind=2\n");
  first.reset();

  std::unique_ptr<ConverterDialog> second = NextRun();
  for (const ModelKind& kind : kModelKinds) {
    EXPECT_EQ(second->FindControl(kind.buttonId)->checked, kind.kind == kWall) << kind.kind;
  }
  // The kind's check boxes, as a click on it sets them.
  EXPECT_FALSE(second->FindControl(kIdBoundingBoxCheck)->checked);
  EXPECT_TRUE(second->FindControl(kIdOnePerFrameCheck)->checked);
  EXPECT_EQ(second->sceneLoaded(), 0);
  EXPECT_EQ(LoadFolderOf(*second, std::nullopt), art_.string());
  EXPECT_TRUE(messages.messages.empty());

  // The folder has gone since: the kind's folder, as without settings.
  std::filesystem::remove_all(art_);
  std::unique_ptr<ConverterDialog> third = NextRun();
  EXPECT_EQ(LoadFolderOf(*third, std::nullopt), tree.KindFolder(kWall));
  EXPECT_TRUE(third->FindControl(kIdWallKind)->checked);
}

// Sources kept in the model folders, each beside its kind's models: a change of
// kind is a change of folder, as it is without settings.
TEST_F(RememberingDialogTest, SourcesInTheModelFoldersFollowTheCheckedKind) {
  std::unique_ptr<ConverterDialog> first = NextRun();
  first->Clicked(kIdWallKind);
  LoadFolderOf(*first, tree.Put(kWall, "lamp.3ds", BoxScene("Lamp", 5, 5, 40, 1)));
  first->Clicked(kIdSaveButton);
  first.reset();

  std::unique_ptr<ConverterDialog> second = NextRun();
  EXPECT_TRUE(second->FindControl(kIdWallKind)->checked);
  EXPECT_EQ(LoadFolderOf(*second, std::nullopt), tree.KindFolder(kWall));
  second->Clicked(kIdDoorKind);
  EXPECT_EQ(LoadFolderOf(*second, std::nullopt), tree.KindFolder(4));
}

TEST_F(RememberingDialogTest, SettingsThatCannotBeWrittenAreSaidOnce) {
  // A file where the settings folder should be.
  WriteText(tree.root() / "blocked", "a file");
  ConverterDialog run(tree.paths(), chooser, messages, console,
                      (tree.root() / "blocked" / "settings.cfg").string());
  const std::string chair = ArtFile("chair.3ds");
  LoadFolderOf(run, chair);
  LoadFolderOf(run, chair);
  run.Clicked(kIdSaveButton);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].rfind("Cannot remember the last source folder and kind: ", 0), 0u)
      << messages.messages[0];
  // The load went on all the same.
  EXPECT_EQ(run.sceneLoaded(), 1);
  EXPECT_FALSE(run.lastWrittenPath().empty());
}

}  // namespace
