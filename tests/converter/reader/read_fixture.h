#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "common/program_end.h"
#include "converter/reader/read_scene.h"
#include "converter/reader/scene_store.h"
#include "tools/chunkbuild/chunk.h"
#include "tools/chunkbuild/scene_chunks.h"

template <class... Children>
chunkbuild::Chunk Main(const Children&... children) {
  return chunkbuild::Container(chunkbuild::id::kMain, children...);
}
// A Main chunk holding an Object Mesh chunk with the given children.
template <class... Children>
chunkbuild::Chunk Scene(const Children&... children) {
  return Main(chunkbuild::Container(chunkbuild::id::kObjectMesh, children...));
}

// Reads .3ds files built in a test and releases the scene afterwards.
class ReaderTest : public ::testing::Test {
 protected:
  void TearDown() override { sceneStore.Release(); }

  static std::string TempPath(const std::string& suffix = ".3ds") {
    static std::atomic<int> counter{0};
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "reader_" + info->name() + "_" + std::to_string(counter++) +
           suffix;
  }

  // Writes the bytes to a file, reads it, and returns what the read wrote to
  // standard output.
  static std::string Read(const chunkbuild::Bytes& bytes) {
    const std::string path = TempPath();
    EXPECT_TRUE(chunkbuild::WriteBytes(path, bytes).ok());
    ::testing::internal::CaptureStdout();
    std::string out;
    try {
      ReadScene(path);
      out = ::testing::internal::GetCapturedStdout();
    } catch (const ProgramEnd& end) {
      ::testing::internal::GetCapturedStdout();
      ADD_FAILURE() << "the read ended the program: " << end.reason;
    }
    std::remove(path.c_str());
    return out;
  }
  static std::string Read(const chunkbuild::Chunk& main) { return Read(main.bytes()); }

  // Reads bytes that must end the program, and returns how it ended.
  static ProgramEnd ReadRefused(const chunkbuild::Bytes& bytes) {
    const std::string path = TempPath();
    EXPECT_TRUE(chunkbuild::WriteBytes(path, bytes).ok());
    ProgramEnd end = ReadPathRefused(path);
    std::remove(path.c_str());
    return end;
  }

  static ProgramEnd ReadPathRefused(const std::string& path) {
    ::testing::internal::CaptureStdout();
    try {
      ReadScene(path);
    } catch (const ProgramEnd& end) {
      ::testing::internal::GetCapturedStdout();
      return end;
    }
    ::testing::internal::GetCapturedStdout();
    ADD_FAILURE() << "the read of " << path << " did not end the program";
    return ProgramEnd{};
  }

  static const SceneObject& Object(int index) {
    return *sceneStore.objects.at(static_cast<std::size_t>(index));
  }
};
