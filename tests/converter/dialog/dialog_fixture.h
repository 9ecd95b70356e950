#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/game_paths.h"
#include "converter/dialog/converter_dialog.h"
#include "converter/dialog/headless.h"
#include "converter/model/model_file.h"
#include "converter/reader/scene_store.h"
#include "tests/common/program_run.h"
#include "tools/chunkbuild/chunk.h"
#include "tools/chunkbuild/scene_chunks.h"

using namespace converter;
using common::kModelKinds;
using common::ModelKind;

// A data tree in a temporary folder: the first root with the six model folders.
// paths() names it as the first root.
class DataTree {
 public:
  DataTree() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs of the same test side by side (ctest -j, several
    // builds on one machine) out of each other's trees.
    root_ = std::filesystem::path(::testing::TempDir()) /
            (std::string("karvex_") + info->test_suite_name() + "_" + info->name() + "_" +
             std::to_string(CurrentProcessId()));
    std::filesystem::remove_all(root_);
    for (const ModelKind& kind : kModelKinds) {
      std::filesystem::create_directories(root_ / "(Developer Files)" / "Models" / kind.folderName);
    }
    std::snprintf(paths_.firstRoot, sizeof paths_.firstRoot, "%s", root_.string().c_str());
  }
  ~DataTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DataTree(const DataTree&) = delete;
  DataTree& operator=(const DataTree&) = delete;

  // The folder of a kind as the dialog names it (a system path).
  std::string KindFolder(std::uint32_t kind) const {
    return root_.string() + "\\(Developer Files)\\Models\\" + kModelKinds[kind - 1].folderName;
  }
  // Writes a .3ds file into the folder of a kind and gives its system path.
  std::string Put(std::uint32_t kind, const std::string& name,
                  const chunkbuild::Chunk& main) const {
    std::string path = KindFolder(kind) + "\\" + name;
    EXPECT_TRUE(main.writeTo(path).ok()) << path;
    return path;
  }
  const std::filesystem::path& root() const { return root_; }
  common::GamePaths& paths() { return paths_; }

 private:
  std::filesystem::path root_;
  common::GamePaths paths_;
};

// A box of the given extent in the store's axes (X, Y, Z = the file's x, z, y),
// its corner at the origin. Over the animation it moves by travel along X.
inline chunkbuild::Chunk BoxScene(const char* name, float sizeX, float sizeY, float sizeZ,
                                  std::uint32_t lastFrame, float travel = 0.0f) {
  using namespace chunkbuild;
  std::vector<Vec3> corners;
  for (int i = 0; i < 8; ++i) {
    corners.push_back({i & 1 ? sizeX : 0.0f, i & 2 ? sizeZ : 0.0f, i & 4 ? sizeY : 0.0f});
  }
  const std::vector<Tri> faces = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  std::vector<Key> positions = {{.frame = 0, .data = {0, 0, 0}}};
  if (travel != 0.0f && lastFrame > 0) {
    positions.push_back({.frame = lastFrame - 1, .data = {travel, 0, 0}});
  }
  return Chunk(id::kMain)
      .child(Chunk(id::kObjectMesh).child(MeshObject(name, corners, faces)))
      .child(Chunk(id::kKeyframer)
                 .child(Frames(0, lastFrame))
                 .child(Node(id::kObjectNode, name)
                            .child(Track(id::kPositionKeys, positions))
                            .child(Track(id::kRotationKeys, {{.frame = 0, .data = {0, 0, 0, 1}}}))
                            .child(Track(id::kScaleKeys, {{.frame = 0, .data = {1, 1, 1}}}))));
}

// Keeps what the dialog showed and asked instead of showing it; answers every
// question with answer.
class RecordedMessages : public MessageSink {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowNote(const std::string& text) override { notes.push_back(text); }
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }
  std::optional<std::size_t> ChooseOne(const std::string& question,
                                       const std::vector<std::string>& choices) override {
    questions.push_back(question);
    offered = choices;
    return chosen;
  }
  std::vector<std::string> offered;
  std::optional<std::size_t> chosen = 0;
  std::vector<std::string> messages;
  std::vector<std::string> notes;
  std::vector<std::string> questions;
  bool answer = false;
};

// The bytes of a file, empty when it cannot be read.
inline std::vector<char> FileBytes(const std::string& systemPath) {
  std::string host = systemPath;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  std::ifstream in(host, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ModelFileHeader HeaderOf(const std::vector<char>& bytes) {
  ModelFileHeader header{};
  if (bytes.size() >= sizeof header) std::memcpy(&header, bytes.data(), sizeof header);
  return header;
}

// Typing into one new-size edit with the sizes linked, and what the three edits
// show afterwards.
struct TypedSize {
  int edit;
  const char* typed;
  const char* x;
  const char* y;
  const char* z;
};

// A test with a data tree and a dialog driven headlessly; the dialog's console
// lines go to console.
class DialogTest : public ::testing::Test {
 protected:
  const DialogControl& C(int id) const {
    const DialogControl* control = dialog.FindControl(id);
    EXPECT_NE(control, nullptr) << id;
    static const DialogControl kMissing{};
    return control != nullptr ? *control : kMissing;
  }
  std::string Text(int id) const { return C(id).text; }

  // Types each text in turn and checks the three new-size edits after it.
  template <std::size_t N>
  void TypeLinkedSizes(const TypedSize (&cases)[N]) {
    for (const TypedSize& c : cases) {
      SCOPED_TRACE(c.typed);
      dialog.TextEdited(c.edit, c.typed);
      EXPECT_EQ(Text(1015), c.x);
      EXPECT_EQ(Text(1016), c.y);
      EXPECT_EQ(Text(1017), c.z);
      EXPECT_EQ(dialog.linkSizes(), 1);
    }
  }

  // Clicks Load with the chooser answering path (nothing: cancel), and gives what
  // the load wrote to the console (the reader's lines).
  std::string LoadFile(std::optional<std::string> path) {
    chooser.set_path(std::move(path));
    const std::size_t before = console.text().size();
    dialog.Clicked(kIdLoadButton);
    return console.text().substr(before);
  }

  // The scene the dialog loaded last.
  const SceneStore& store() const { return dialog.conversion().store(); }

  DataTree tree;
  PresetChooser chooser;
  RecordedMessages messages;
  common::ConsoleBuffer console;
  ConverterDialog dialog{tree.paths(), chooser, messages, console};
};
