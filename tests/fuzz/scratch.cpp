#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_inputs.h"

const char* FuzzScratchDir() {
  static const std::string dir = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/ks-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  return dir.c_str();
}
