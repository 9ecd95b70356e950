#pragma once

// Helpers of the inspection tests: PNG files read back, maps baked, and the
// output of a command caught in memory. The pictures are read with a decoder other than the
// writer's own where the platform has one: libpng on Linux, stb's reader on Windows.

#if defined(KS_TEST_LIBPNG)
#include <png.h>
#else
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "baker/lighting/bake_driver.h"
#include "baker/lighting/light_transfer.h"
#include "baker/lighting/lightmaps.h"
#include "baker/lighting/patches.h"
#include "baker/map/map_data.h"
#include "common/host_file.h"
#include "tools/inspect/image.h"
#include "tools/mapbuild/map_builder.h"

namespace inspect_test {

// Reads a PNG file as 8-bit RGB; an empty image when it cannot be read.
inline inspect::Image ReadPng(const std::string& path) {
#if !defined(KS_TEST_LIBPNG)
  std::FILE* file = common::OpenFile(path, "rb");
  if (file == nullptr) return {};
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_file(file, &width, &height, &channels, 3);
  std::fclose(file);
  if (pixels == nullptr) return {};
  inspect::Image image(width, height, {});
  std::copy(pixels, pixels + image.pixels.size(), image.pixels.begin());
  stbi_image_free(pixels);
  return image;
#else
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return {};
  png.format = PNG_FORMAT_RGB;
  inspect::Image image(static_cast<int>(png.width), static_cast<int>(png.height), {});
  if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return {};
  }
  return image;
#endif
}

inline int Brightness(inspect::Rgb c) {
  return c.red + c.green + c.blue;
}

// A stream whose text is read back after the command ran.
class Captured {
 public:
  Captured() : file_(std::tmpfile()) {}
  ~Captured() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
};

// A command's exit code and what it printed.
struct CommandRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

template <typename Command>
CommandRun RunCommand(Command command, const std::vector<std::string>& arguments) {
  Captured out;
  Captured err;
  CommandRun run;
  run.exitCode = command(arguments, out.file(), err.file());
  run.out = out.text();
  run.err = err.text();
  return run;
}

// Writes map and bakes it as the baker program does.
inline void BakeMapFile(const mapbuild::Map& built, const std::string& path) {
  ASSERT_TRUE(mapbuild::WriteMapFile(built, path).ok());
  auto map = std::make_unique<baker::MapData>();
  map->SetFileName(path.c_str());
  ASSERT_TRUE(map->Load().ok());
  baker::BakeScene scene;
  (void)baker::CreatePatches(*map, scene);
  for (std::size_t i = 0; i < scene.lights.size(); ++i) {
    baker::TransferLight(static_cast<std::int32_t>(i), scene);
  }
  ASSERT_TRUE(baker::BuildLightmaps(scene, *map).ok());
  ASSERT_TRUE(map->Save().ok());
}

inline int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

}  // namespace inspect_test
