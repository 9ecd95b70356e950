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
  const fs::path folder = fs::path(std::getenv("KS_SOURCE_DIR")) / "tests/fuzz/regressions" / target;
  if (!fs::is_directory(folder)) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    testing::internal::CaptureStdout();
    run(bytes.data(), bytes.size());
    testing::internal::GetCapturedStdout();
  }
}

TEST(FuzzRegressions, ThreeDsInputsRunCleanly) { ReplayFolder("fuzz-3ds", RunThreeDsInput); }
TEST(FuzzRegressions, MapInputsRunCleanly) { ReplayFolder("fuzz-mp1", RunMapInput); }
TEST(FuzzRegressions, ConfigInputsRunCleanly) { ReplayFolder("fuzz-config", RunConfigInput); }
TEST(FuzzRegressions, ModelInputsRunCleanly) { ReplayFolder("fuzz-mod", RunModelInput); }

}  // namespace
