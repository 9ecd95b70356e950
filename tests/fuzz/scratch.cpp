/*
 * Gives the fuzz targets one scratch folder per process, writes inputs into it and saves converted
 * scenes as models. The folder is made on first use, and a later input of the same name replaces
 * the earlier one.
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
      // False without an error when the name is already taken, so another random name is tried.
      if (std::filesystem::create_directory(folder, error)) return folder.string();
    }
    std::fprintf(stderr, "cannot make a scratch folder in %s\n",
                 std::filesystem::temp_directory_path().string().c_str());
    std::abort();
  }();
  // The string is static, so the pointer stays valid between calls.
  return dir.c_str();
}

std::string WriteScratchInput(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = std::string(FuzzScratchDir()) + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::string();
  const bool written = std::fwrite(data, 1, size, file) == size;
  // fclose comes first so that the file is closed even after a short write.
  return std::fclose(file) == 0 && written ? path : std::string();
}

common::Status SaveInputModel(converter::Conversion& conversion, const std::string& dir,
                              std::uint32_t frames) {
  converter::ModelMeasure measure{};
  if (common::Status measured = conversion.MeasureFrames(frames, measure); !measured.ok()) {
    return measured;
  }
  std::string written;
  return conversion.SaveModel(dir, "input",
                              {.modelKind = 3, .coverWithBoundingBox = true, .frameCount = frames},
                              measure, written);
}
