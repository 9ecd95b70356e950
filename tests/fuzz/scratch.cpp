/*
 * Creates a randomly named temporary folder on the first call and returns the same path
 * afterwards; the static string keeps the pointer valid.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "tests/fuzz/fuzz_inputs.h"

const char* FuzzScratchDir() {
  static const std::string dir = [] {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path folder =
          std::filesystem::temp_directory_path() / ("ks-fuzz-" + std::to_string(random()));
      std::error_code error;
      // False also when the name is already taken, which leads to another try.
      if (std::filesystem::create_directory(folder, error)) return folder.string();
    }
    std::fprintf(stderr, "cannot make a scratch folder in %s\n",
                 std::filesystem::temp_directory_path().string().c_str());
    std::abort();
  }();
  return dir.c_str();
}
