// Writes the converter's resource script from its control table:
// make_dialog_resource <output.rc> <icon.ico> <program.manifest>.

#include <cstdio>
#include <string>

#include "converter/dialog/win32/dialog_resource.h"

// Writes the whole script in one go and returns 0 only if everything reached the file.
int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_dialog_resource <output.rc> <icon.ico> <program.manifest>\n");
    return 1;
  }
  std::string script =
      converter::DialogResourceScript(converter::kConverterTemplate, argv[2], argv[3]);
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = std::fwrite(script.data(), 1, script.size(), file) == script.size();
  // Closing comes first in the condition so that it also happens after a short write; buffered
  // data may fail only at this point.
  if (std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
