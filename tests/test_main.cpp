// The tests' main: sets the folders the tests look for (unless the environment
// already names them), then runs every test.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("KS_SOURCE_DIR", KS_SOURCE_DIR_DEFAULT, 0);
  setenv("KS_BIN_DIR", KS_BIN_DIR_DEFAULT, 0);
  setenv("KS_SAMPLES_DIR", KS_SAMPLES_DIR_DEFAULT, 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
