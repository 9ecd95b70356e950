/*
 * Gives each test a folder under the system's temporary folder, and helpers to write and read
 * small files. The folder exists from construction to destruction of the ScratchDir, so files in
 * it must be closed before it goes out of scope.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/program_run.h"

// A fresh folder per test, removed afterwards.
class ScratchDir {
 public:
  // Works inside a running test only, since current_test_info() is null elsewhere. Names of
  // parameterised tests contain slashes, which would make nested folders and become underscores.
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "ks-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                       std::to_string(CurrentProcessId());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    // A run that broke off may have left a folder of this name, as process numbers come round
    // again.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string pathText() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Creates the parent folders and replaces an existing file; the stream is closed when the
// statement ends.
inline void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
