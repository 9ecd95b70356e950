#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "common/console.h"
#include "converter/reader/read_scene.h"
#include "converter/reader/reader_state.h"
#include "converter/reader/scene_store.h"
#include "tools/chunkbuild/chunk.h"
#include "tools/chunkbuild/scene_chunks.h"

using namespace converter;

template <class... Children>
chunkbuild::Chunk Main(const Children&... children) {
  return chunkbuild::Container(chunkbuild::id::kMain, children...);
}
// A Main chunk holding an Object Mesh chunk with the given children.
template <class... Children>
chunkbuild::Chunk Scene(const Children&... children) {
  return Main(chunkbuild::Container(chunkbuild::id::kObjectMesh, children...));
}

// How a read that the reader refused ended: its console lines, its one-line
// reason, and the exit code the program gives it.
struct Refusal {
  std::string consoleText;
  std::string reason;
  int exitCode = 0;
};

// Reads .3ds files built in a test into the test's store and releases the scene
// afterwards.
class ReaderTest : public ::testing::Test {
 protected:
  void TearDown() override { store.Release(); }

  static std::string TempPath(const std::string& suffix = ".3ds") {
    static std::atomic<int> counter{0};
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "reader_" + info->name() + "_" + std::to_string(counter++) +
           suffix;
  }

  // Writes the bytes to a file, reads it, and returns the console lines of the read.
  std::string Read(const chunkbuild::Bytes& bytes) {
    const std::string path = TempPath();
    EXPECT_TRUE(chunkbuild::WriteBytes(path, bytes).ok());
    common::ConsoleBuffer console;
    const common::Status read = ReadScene(path, store, state, console);
    if (!read.ok()) ADD_FAILURE() << "the read was refused: " << read.message();
    std::remove(path.c_str());
    return read.ok() ? console.text() : std::string();
  }
  std::string Read(const chunkbuild::Chunk& main) { return Read(main.bytes()); }

  // Reads bytes that the reader must refuse, and returns how the read ended.
  Refusal ReadRefused(const chunkbuild::Bytes& bytes) {
    const std::string path = TempPath();
    EXPECT_TRUE(chunkbuild::WriteBytes(path, bytes).ok());
    Refusal refusal = ReadPathRefused(path);
    std::remove(path.c_str());
    return refusal;
  }

  Refusal ReadPathRefused(const std::string& path) {
    common::ConsoleBuffer console;
    const common::Status read = ReadScene(path, store, state, console);
    if (read.ok()) {
      ADD_FAILURE() << "the read of " << path << " was not refused";
      return Refusal{};
    }
    return Refusal{read.consoleText(), read.message(), 1};
  }

  const SceneObject& Object(int index) const {
    return *store.objects.at(static_cast<std::size_t>(index));
  }

  SceneStore store;
  ReaderState state;
};
