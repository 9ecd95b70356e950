// 3ds-gen DIR: writes DIR/walker.3ds, a small animated scene.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/host_file.h"
#include "tools/scenegen/walker_scene.h"

int main(int argc, char** argv) {
  // A folder is made wherever the argument points, so an option is not taken for one.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: 3ds-gen DIR\n");
    return 2;
  }
  const std::string dir = ProgramArguments(argc, argv)[1];
  std::error_code error;
  std::filesystem::create_directories(FileSystemPath(dir), error);
  if (error) {
    std::fprintf(stderr, "3ds-gen: cannot make %s: %s\n", dir.c_str(), error.message().c_str());
    return 1;
  }
  const std::string path = dir + "/walker.3ds";
  if (Status written = scenegen::WalkerScene().writeTo(path); !written.ok()) {
    std::fprintf(stderr, "3ds-gen: %s\n", written.message().c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}
