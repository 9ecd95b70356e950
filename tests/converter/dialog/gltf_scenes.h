#pragma once

// glTF files for the dialog's tests, built in code.

#include <fstream>
#include <string>

#include "tests/converter/dialog/dialog_fixture.h"
#include "tools/gltfbuild/gltf_builder.h"

namespace converter {

// A glTF file of two animations, "Walk" of 1 s and an unnamed one of 2 s that lifts
// its triangle by 1 m, as Fox.gltf in the enemy kind's folder; gives its path.
inline std::string PutTwoAnimations(const DataTree& tree) {
  gltfbuild::GltfBuilder gltf;
  const std::size_t positions = gltf.Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  gltf.MeshNode({{"attributes", {{"POSITION", positions}}}});
  gltf.Channel(0, "translation", {0, 1}, {0, 0, 0, 1, 0, 0}, "VEC3");
  gltf.Channel(0, "translation", {0, 2}, {0, 0, 0, 0, 1, 0}, "VEC3");
  gltf.json()["animations"][0]["name"] = "Walk";
  const std::string path = tree.KindFolder(3) + "\\Fox.gltf";
  std::string host = path;
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  std::ofstream(host, std::ios::binary) << gltf.Gltf();
  return path;
}

}  // namespace converter
