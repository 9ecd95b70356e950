// Replays every input that once made a fuzz target fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_inputs.h"

namespace {

namespace fs = std::filesystem;

void ReplayFolder(const std::string& target, void (*run)(const std::uint8_t*, std::size_t)) {
  const fs::path folder =
      fs::path(std::getenv("KS_SOURCE_DIR")) / "tests/fuzz/regressions" / target;
  // The folders are part of the source tree: a missing one means the inputs it
  // should hold are not being replayed.
  ASSERT_TRUE(fs::is_directory(folder)) << "missing " << folder;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // .gitkeep holds an empty folder in the repository; it is no input.
    if (!entry.is_regular_file() || entry.path().filename().string().starts_with('.')) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    testing::internal::CaptureStdout();
    run(bytes.data(), bytes.size());
    testing::internal::GetCapturedStdout();
  }
}

TEST(FuzzRegressions, ThreeDsInputsRunCleanly) {
  ReplayFolder("fuzz-3ds", RunThreeDsInput);
}
TEST(FuzzRegressions, MapInputsRunCleanly) {
  ReplayFolder("fuzz-mp1", RunMapInput);
}
TEST(FuzzRegressions, ConfigInputsRunCleanly) {
  ReplayFolder("fuzz-config", RunConfigInput);
}
TEST(FuzzRegressions, ModelInputsRunCleanly) {
  ReplayFolder("fuzz-mod", RunModelInput);
}
TEST(FuzzRegressions, GltfInputsRunCleanly) {
  ReplayFolder("fuzz-gltf", RunGltfInput);
}

}  // namespace
