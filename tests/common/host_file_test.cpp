/*
 * Runs atomic saves, path conversion and temporary-file handling against real folders and checks
 * what is left on disk. The AtomicFile tests go through Open, Write and Commit, then compare the
 * destination's bytes and the folder's listing, so a stray temporary file fails them as surely as
 * wrong bytes. Failures are provoked with a file-size limit, a missing folder, a read-only or
 * locked destination and signals. Tests that write files work in a ScratchDir of their own, and
 * the process-wide file-size limit is put back before any result is checked.
 */
#include "common/host_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "common/temporary_files.h"
#include "tests/common/scratch_dir.h"

using namespace common;

namespace {

// Names in the folder other than the expected ones: leftovers of a temporary file.
std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The order of directory_iterator is unspecified, so the names are sorted to compare equal with
  // a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

#if defined(_WIN32)
TEST(HostPath, TurnsSlashesIntoBackslashes) {
  // One path mixes both separators; the spaces and parentheses must come through unchanged.
  EXPECT_EQ(HostPath("C:/Game/(Developer Files)\\radhelp.rad"),
            "C:\\Game\\(Developer Files)\\radhelp.rad");
  EXPECT_EQ(HostPath("C:\\already\\host"), "C:\\already\\host");
}
#else
TEST(HostPath, TurnsBackslashesIntoSlashes) {
  EXPECT_EQ(HostPath("\\tmp\\Game\\(Developer Files)\\radhelp.rad"),
            "/tmp/Game/(Developer Files)/radhelp.rad");
  // A path already in the host's form comes back as it is, so converting twice does no harm.
  EXPECT_EQ(HostPath("/already/host"), "/already/host");
}
#endif

TEST(AtomicFile, CommitReplacesTheFileWhole) {
  ScratchDir dir;
  WriteText(dir.path() / "map.mp1", "old");
  AtomicFile file((dir.path() / "map.mp1").string());
  ASSERT_TRUE(file.Open().ok());
  ASSERT_TRUE(file.Write("new!", 4));
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_EQ(ReadText(dir.path() / "map.mp1"), "new!");
  // The old file was replaced under its own name and the temporary file is gone: a single entry
  // remains.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
}

TEST(AtomicFile, AbandonedWriteLeavesTheOldFile) {
  ScratchDir dir;
  WriteText(dir.path() / "map.mp1", "old");
  {
    // There is no Commit in this block, so the destructor at its end has to drop the temporary
    // file before the checks below run.
    AtomicFile file((dir.path() / "map.mp1").string());
    ASSERT_TRUE(file.Open().ok());
    ASSERT_TRUE(file.Write("partial", 7));
  }
  EXPECT_EQ(ReadText(dir.path() / "map.mp1"), "old");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
}

#if !defined(_WIN32)
TEST(AtomicFile, FailedWriteLeavesTheOldFile) {
  ScratchDir dir;
  WriteText(dir.path() / "map.mp1", "old");

  // A file-size limit makes the writes fail partway, as a full disk would.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ ends a process by default; ignored, it lets a write past the limit return an error
  // that the code under test can report.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, since a process may raise that again up to the hard limit
  // without privileges. Of the 100000 bytes written below, at most 1000 fit.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Status status = Status::Ok();
  {
    AtomicFile file((dir.path() / "map.mp1").string());
    Status opened = file.Open();
    std::string block(100000, 'x');
    // The result is left unread: even a caller that ignores a failed Write must get the failure
    // from Commit.
    file.Write(block.data(), block.size());
    status = opened.ok() ? file.Commit() : opened;
  }
  // The limit is lifted before the first assertion on the result, because a failed ASSERT returns
  // at once and would leave later tests with the small limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);

  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("map.mp1"), std::string::npos) << status.message();
  EXPECT_EQ(ReadText(dir.path() / "map.mp1"), "old");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
}
#endif

TEST(AtomicFile, UnwritableDestinationFailsWithoutLeftovers) {
  ScratchDir dir;
  {
    // The parent folder does not exist, so the failure has to come from Open, before anything is
    // written.
    AtomicFile file((dir.path() / "missing" / "map.mp1").string());
    Status status = file.Open();
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find("missing"), std::string::npos);
  }
  // A folder in the destination's place cannot be replaced.
  std::filesystem::create_directories(dir.path() / "map.mp1");
  AtomicFile file((dir.path() / "map.mp1").string());
  // Open succeeds even with a folder in the destination's place; the conflict shows only when
  // Commit tries to replace it.
  ASSERT_TRUE(file.Open().ok());
  file.Write("x", 1);
  EXPECT_FALSE(file.Commit().ok());
  // The AtomicFile is still alive here, so the failed Commit itself must have removed the
  // temporary file, not the destructor.
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "map.mp1"));
}

// A destination the user marked read-only keeps its bytes, and the message says
// why, on every platform (POSIX rename alone would replace it).
TEST(AtomicFile, ReadOnlyDestinationIsKept) {
  ScratchDir dir;
  const std::filesystem::path map = dir.path() / "map.mp1";
  WriteText(map, "old");
  std::filesystem::permissions(map,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  Status status = Status::Ok();
  {
    AtomicFile file(map.string());
    ASSERT_TRUE(file.Open().ok());
    ASSERT_TRUE(file.Write("new!", 4));
    status = file.Commit();
  }
  // Write permission returns before the status is checked, so a failed check that leaves the test
  // early does not leave a read-only file behind.
  std::filesystem::permissions(map, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(),
            "cannot replace " + HostPath(map.string()) + ": the file is read-only");
  EXPECT_EQ(ReadText(map), "old");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
}

// Folder and file names in any script: the system's UTF-8 paths reach the host
// whole, for writing, reading, sizes and folders.
TEST(HostFile, NonAsciiNamesWork) {
  ScratchDir dir;
  // Escaped UTF-8 bytes keep the name independent of the source file's encoding. The folder part
  // uses backslashes and the file part a slash, so both separators are covered on each host.
  const std::string folder =
      PathText(dir.path()) +
      "\\Jeux\\Mod\xc3\xa8les\\\xd0\x9c\xd0\xbe\xd0\xb4\xd0\xb5\xd0\xbb\xd0\xb8";
  std::filesystem::create_directories(FileSystemPath(folder));
  // The literal is split before the 1 because a hex escape takes every hex digit that follows:
  // joined, it would read as one escape, 961, too large for a char.
  const std::string file = folder +
                           "/chaise \xe2\x84\x96"
                           "1.mod";
  {
    AtomicFile out(file);
    ASSERT_TRUE(out.Open().ok());
    ASSERT_TRUE(out.Write("bytes", 5));
    ASSERT_TRUE(out.Commit().ok());
  }
  std::FILE* in = OpenFile(file, "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(RegularFileSize(in), std::optional<std::int64_t>(5));
  // The zeroed buffer is larger than the file: fread asks for 8 bytes and must get 5, and the
  // zeros left over end the string for the comparison below.
  char text[8] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text, in), 5u);
  std::fclose(in);
  EXPECT_STREQ(text, "bytes");
  EXPECT_EQ(PathText(FileSystemPath(file).filename()),
            "chaise \xe2\x84\x96"
            "1.mod");
  EXPECT_EQ(Entries(FileSystemPath(folder)).size(), 1u);
}

TEST(HostFile, FolderDoesNotOpenAsAFile) {
  ScratchDir dir;
  // Cleared first, so that the value checked below was set by the call. On Linux a plain fopen for
  // reading succeeds on a folder, so OpenFile has to refuse it itself.
  errno = 0;
  EXPECT_EQ(OpenFile(dir.pathText(), "rb"), nullptr);
  EXPECT_EQ(errno, EISDIR);
}

TEST(HostFile, OwnProgramPathNamesThisTest) {
  const std::filesystem::path own = FileSystemPath(OwnProgramPath());
  EXPECT_TRUE(std::filesystem::is_regular_file(own)) << PathText(own);
  // The stem drops a suffix such as .exe. Renaming the test program means changing this name too.
  EXPECT_EQ(own.stem().string(), "common_test");
}

#if defined(_WIN32)
// A file another program holds open without sharing cannot be replaced: the old
// bytes stay and no temporary file is left.
TEST(AtomicFile, LockedDestinationIsKept) {
  ScratchDir dir;
  const std::filesystem::path map = dir.path() / "map.mp1";
  WriteText(map, "old");
  // Share mode 0 denies other opens for reading, writing and deleting for as long as the handle is
  // open.
  HANDLE lock = CreateFileW(map.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  Status status = Status::Ok();
  {
    AtomicFile file(map.string());
    ASSERT_TRUE(file.Open().ok());
    ASSERT_TRUE(file.Write("new!", 4));
    status = file.Commit();
  }
  // Released before ReadText below, which the lock would keep out as well.
  CloseHandle(lock);
  ASSERT_FALSE(status.ok());
  // A find result of 0 means the message starts with this text; the reason after the colon is left
  // open.
  EXPECT_EQ(status.message().find("cannot replace " + HostPath(map.string()) + ": "), 0u)
      << status.message();
  EXPECT_EQ(ReadText(map), "old");
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
}

// Paths beyond the 260 characters of the plain Windows API work all the same.
TEST(HostFile, LongPathsWork) {
  ScratchDir dir;
  const std::string top = PathText(dir.path()) + "\\folder-of-a-deep-tree";
  std::string folder = top;
  while (folder.size() < 300) folder += "\\folder-of-a-deep-tree";
  // The prefix lifts the length limit for this call only. AtomicFile and OpenFile get the path
  // without it and must cope by themselves.
  std::filesystem::create_directories(FileSystemPath("\\\\?\\" + folder));
  const std::string file = folder + "\\map01.mp1";
  // Remembered and checked at the very end, and the block uses EXPECT rather than ASSERT, so the
  // cleanup below runs even after a failure.
  bool opened = false;
  {
    AtomicFile out(file);
    EXPECT_TRUE(out.Open().ok());
    EXPECT_TRUE(out.Write("x", 1));
    EXPECT_TRUE(out.Commit().ok());
    std::FILE* in = OpenFile(file, "rb");
    opened = in != nullptr;
    if (in != nullptr) std::fclose(in);
  }
  // The standard library cannot remove so deep a tree: it goes level by level.
  auto longPath = [](const std::string& path) { return FileSystemPath("\\\\?\\" + path); };
  DeleteFileW(longPath(file).c_str());
  // RemoveDirectoryW takes only empty folders, so the deepest goes first. Each pass cuts one
  // level, 22 characters, and the loop ends once the path is shorter than top, after top itself
  // was removed.
  for (; folder.size() >= top.size(); folder.resize(folder.rfind('\\'))) {
    RemoveDirectoryW(longPath(folder).c_str());
  }
  EXPECT_TRUE(opened);
}
#endif

TEST(TemporaryFiles, NamesOfADestinationsKindCarryTheirProcess) {
  const std::string destination = "models/table.mod";
  const struct {
    const char* name;
    std::optional<std::uint32_t> process;
  } cases[] = {
      {"chair.mod.tmp4711", 4711},
      {"table.mod.tmp4294967295", 4294967295u},
      {"chair.mod.tmp", std::nullopt},
      {"chair.mod.tmp12a", std::nullopt},
      {"chair.mod.tmp4294967296", std::nullopt},
      {"chair.png.tmp12", std::nullopt},
      {".mod.tmp12", std::nullopt},
      {"chair.mod", std::nullopt},
  };
  // The number must fill the rest of the name and fit 32 bits: 4294967295 passes, 4294967296 does
  // not. A name with nothing before the extension, or with an extension other than the
  // destination's, gives no process.
  for (const auto& c : cases) {
    EXPECT_EQ(TemporaryFileProcess(c.name, destination), c.process) << c.name;
  }
  EXPECT_EQ(TemporaryFileProcess("a.tmp12", "models/noextension"), std::nullopt);
}

TEST(TemporaryFiles, ASaveRemovesWhatKilledSavesLeftInItsFolder) {
  ScratchDir dir;
  // No process has this id: above Linux's largest, and not a multiple of 4 (Windows).
  const std::string dead = "chair.mod.tmp4294967";
  // This process is running, so a file with its number may belong to a save in progress and must
  // stay.
  const std::string own = "door.mod.tmp" + std::to_string(OwnProcessId());
  for (const std::string& name :
       {dead, own, std::string("notes.txt.tmp5"), std::string("keep.mod.tmpX")}) {
    WriteText(dir.path() / name, "left");
  }
  // The leftover of chair.mod goes although table.mod is being saved: the extension has to match,
  // not the whole name.
  AtomicFile file((dir.path() / "table.mod").string());
  ASSERT_TRUE(file.Open().ok());
  // Committing without a Write is allowed and still creates table.mod.
  ASSERT_TRUE(file.Commit().ok());
  EXPECT_EQ(Entries(dir.path()),
            (std::vector<std::string>{own, "keep.mod.tmpX", "notes.txt.tmp5", "table.mod"}));
}

#if !defined(_WIN32)
// Ctrl-C or SIGTERM during a save: the temporary file goes, the old file stays, and
// the program ends by the signal.
TEST(TemporaryFiles, AnInterruptedSaveLeavesNoTemporaryFile) {
  for (int signalNumber : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signalNumber);
    ScratchDir dir;
    WriteText(dir.path() / "map.mp1", "old");
    // The signal ends the process that gets it, so the save runs in a child and the test looks at
    // what it left.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      AtomicFile file((dir.path() / "map.mp1").string());
      // _exit skips destructors, so the child never removes the parent's scratch folder; code 3
      // marks a save that failed before the signal.
      if (!file.Open().ok() || !file.Write("new", 3)) _exit(3);
      // Flushing pushes the buffered bytes to the temporary file, so the signal arrives with a
      // partly written file on disk.
      std::fflush(file.stream());
      raise(signalNumber);
      _exit(4);  // not reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Cleaning up and then exiting with a code would fail here: the parent must see a death by the
    // signal itself.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"map.mp1"});
    EXPECT_EQ(ReadText(dir.path() / "map.mp1"), "old");
  }
}
#endif

}  // namespace
