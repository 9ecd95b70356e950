#include "common/host_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/common/scratch_dir.h"

namespace {

// Names in the folder other than the expected ones: leftovers of a temporary file.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostPath, TurnsBackslashesIntoSlashes) {
  EXPECT_EQ(HostPath("\\tmp\\Game\\(Developer Files)\\radhelp.rad"),
            "/tmp/Game/(Developer Files)/radhelp.rad");
  EXPECT_EQ(HostPath("/already/host"), "/already/host");
}

TEST(AtomicFile, CommitReplacesTheFileWhole) {
  ScratchDir dir;
  WriteText(dir.path() / "map.mp1", "old");
  AtomicFile file((dir.path() / "map.mp1").string());
  ASSERT_TRUE(file.Open().ok());
  ASSERT_TRUE(file.Write("new!", 4));
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_EQ(ReadText(dir.path() / "map.mp1"), "new!");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
}

TEST(AtomicFile, AbandonedWriteLeavesTheOldFile) {
  ScratchDir dir;
  WriteText(dir.path() / "map.mp1", "old");
  {
    AtomicFile file((dir.path() / "map.mp1").string());
    ASSERT_TRUE(file.Open().ok());
    ASSERT_TRUE(file.Write("partial", 7));
  }
  EXPECT_EQ(ReadText(dir.path() / "map.mp1"), "old");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
}

TEST(AtomicFile, FailedWriteLeavesTheOldFile) {
  ScratchDir dir;
  WriteText(dir.path() / "map.mp1", "old");

  // A file-size limit makes the writes fail partway, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status status = Status::Ok();
  {
    AtomicFile file((dir.path() / "map.mp1").string());
    Status opened = file.Open();
    std::string block(100000, 'x');
    file.Write(block.data(), block.size());
    status = opened.ok() ? file.Commit() : opened;
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);

  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("map.mp1"), std::string::npos) << status.message();
  EXPECT_EQ(ReadText(dir.path() / "map.mp1"), "old");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
}

TEST(AtomicFile, UnwritableDestinationFailsWithoutLeftovers) {
  ScratchDir dir;
  {
    AtomicFile file((dir.path() / "missing" / "map.mp1").string());
    Status status = file.Open();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("missing"), std::string::npos);
  }
  // A folder in the destination's place cannot be replaced.
  std::filesystem::create_directories(dir.path() / "map.mp1");
  AtomicFile file((dir.path() / "map.mp1").string());
  ASSERT_TRUE(file.Open().ok());
  file.Write("x", 1);
  EXPECT_FALSE(file.Commit().ok());
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "map.mp1"));
}

}  // namespace
