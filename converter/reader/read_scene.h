#pragma once

#include <string>

// Reads a .3ds file into sceneStore. A file that cannot be opened, is not a .3ds
// file or exceeds the reader's limits ends the program (EndProgram).
void ReadScene(const std::string& path);
