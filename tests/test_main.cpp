// The tests' main: sets the folders the tests look for (unless the environment
// already names them), then runs every test.
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void SetDefault(const char* name, const char* value) {
  if (std::getenv(name) != nullptr) return;
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  setenv(name, value, 0);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  SetDefault("KS_SOURCE_DIR", KS_SOURCE_DIR_DEFAULT);
  SetDefault("KS_BIN_DIR", KS_BIN_DIR_DEFAULT);
  SetDefault("KS_SAMPLES_DIR", KS_SAMPLES_DIR_DEFAULT);
  SetDefault("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
