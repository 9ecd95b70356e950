// The converter dialog running out of memory: in a model frame's records during a
// save, and in the scene's tables during a load. Each ends the step with one line,
// as any other failure, never the process.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/common/allocation_limit.h"
#include "tests/converter/dialog/dialog_fixture.h"

using namespace converter;

namespace {

// A flat grid of side x side vertices, animated over ten frames: its file is a
// few hundred kilobytes, its tables in the store about four times that.
chunkbuild::Chunk GridScene(int side) {
  using namespace chunkbuild;
  std::vector<Vec3> vertices;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) vertices.push_back({float(x), float(y), 0});
  }
  std::vector<Tri> faces;
  for (int y = 0; y + 1 < side; ++y) {
    for (int x = 0; x + 1 < side; ++x) {
      const auto at = [side](int i, int j) { return static_cast<std::uint16_t>(j * side + i); };
      faces.push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1)});
      faces.push_back({at(x, y), at(x + 1, y + 1), at(x, y + 1)});
    }
  }
  return Chunk(id::kMain)
      .child(Chunk(id::kObjectMesh).child(MeshObject("Grid", vertices, faces)))
      .child(Chunk(id::kKeyframer)
                 .child(Frames(0, 10))
                 .child(Node(id::kObjectNode, "Grid")
                            .child(Track(id::kPositionKeys, {{.frame = 0, .data = {0, 0, 0}}}))
                            .child(Track(id::kScaleKeys, {{.frame = 0, .data = {1, 1, 1}}}))));
}

constexpr int kSide = 100;
constexpr const char* kOutOfMemoryLine = "Not enough memory, bazzeg!\n";

TEST_F(DialogTest, SaveThatRunsOutOfMemoryIsAMessageAndWritesNothing) {
  LoadFile(tree.Put(1, "grid.3ds", GridScene(kSide)));
  ASSERT_EQ(dialog.sceneLoaded(), 1);
  console.Clear();

  // The frame's face records (19,602 of 52 bytes) do not fit; small requests do.
  SetAllocationLimit(std::size_t{64} << 10);
  dialog.Clicked(kIdSaveButton);
  SetAllocationLimit(0);

  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0], "Cannot save: out of memory.");
  EXPECT_EQ(console.text(), kOutOfMemoryLine);
  EXPECT_TRUE(FileBytes(tree.KindFolder(1) + "\\grid.mod").empty());
  EXPECT_EQ(dialog.sceneLoaded(), 1);  // the scene stays: a later save may succeed
  dialog.Clicked(kIdSaveButton);
  EXPECT_EQ(messages.notes.size(), 1u);
}

TEST_F(DialogTest, LoadThatRunsOutOfMemoryInTheSceneTablesIsAMessage) {
  const std::string path = tree.Put(1, "grid.3ds", GridScene(kSide));
  // The file (about 280 KB) is read whole; its 10,000 vertices of 104 bytes are not.
  SetAllocationLimit(std::size_t{512} << 10);
  const std::string lines = LoadFile(path);
  SetAllocationLimit(0);

  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0], "Cannot load " + path + ": out of memory.");
  EXPECT_EQ(lines, std::string("\n\n\nReading Object Block(0) Grid\n") + kOutOfMemoryLine);
  EXPECT_EQ(dialog.sceneLoaded(), 0);
  EXPECT_EQ(store().objectCount, 0);  // nothing half-read is kept
}

}  // namespace
