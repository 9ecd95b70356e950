/*
 * Fills a folder with the demo data and looks for such data already there. WriteDataTree first
 * settles and checks the root's text, so a refused root leaves the disk untouched, then makes the
 * folders before the files that go in them. The first failure ends the run and leaves what was
 * already written. It does not look for an existing tree itself, so a caller that must not
 * overwrite one asks FindDataTreeFile first, as mp1-gen does.
 */
#include "tools/mapbuild/data_tree.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/game_paths.h"
#include "common/host_file.h"
#include "common/model_kinds.h"
#include "tools/mapbuild/map_builder.h"

using common::FileSystemPath;
using common::kModelKinds;
using common::kPathFieldSize;
using common::kPieceDeveloperFiles;
using common::ModelKind;
using common::PathPieces;
using common::PathText;
using common::Status;

namespace mapbuild {

namespace fs = std::filesystem;

namespace {

// An existing folder is no error for create_directories, so a second run over the same tree
// passes; missing parents are made too.
Status MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Status::Error("cannot create " + PathText(folder) + ": " + error.message());
  return Status::Ok();
}

}  // namespace

std::string FindDataTreeFile(const std::string& folder) {
  const fs::path root = FileSystemPath(folder);
  std::error_code error;
  for (const fs::path& file : {root / "config.cfg", root / "(Developer Files)" / "radhelp.rad"}) {
    // A file that cannot be examined counts as absent, because exists returns false on an error.
    if (fs::exists(file, error)) return PathText(file);
  }
  // Any map, not only the demo's own map01.mp1.
  for (fs::directory_iterator entry(root / "Maps", error), end; !error && entry != end;
       entry.increment(error)) {
    // Lower-casing lets MAP01.MP1 count as a map as well.
    std::string extension = PathText(entry->path().extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mp1") return PathText(entry->path());
  }
  return std::string();
}

Status WriteDataTree(const std::string& folder) {
  std::error_code error;
  fs::path root = fs::absolute(FileSystemPath(folder), error);
  if (error) return Status::Error("cannot find the folder " + folder + ": " + error.message());
  root = root.lexically_normal();
  std::string rootText = PathText(root);
  // Normalising keeps a trailing separator: /tmp/demo/ becomes /tmp/demo here, while a lone /
  // stays because of the size test.
  while (rootText.size() > 1 && (rootText.back() == '/' || rootText.back() == '\\')) {
    rootText.pop_back();
  }
  root = FileSystemPath(rootText);

  // config.cfg separates its two roots by whitespace.
  if (std::any_of(rootText.begin(), rootText.end(),
                  [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; })) {
    return Status::Error("cannot use " + rootText +
                         " as a data root: config.cfg cannot name a path with whitespace");
  }
  // The longest path resolved under the root must fit a path field.
  std::string longest = rootText + PathPieces[kPieceDeveloperFiles] + "\\radhelp.rad";
  if (longest.size() > kPathFieldSize - 1) {
    return Status::Error("cannot use " + rootText + " as a data root: path too long");
  }

  fs::path developer = root / "(Developer Files)";
  for (const fs::path& made : {root / "Maps", developer}) {
    Status status = MakeFolder(made);
    if (!status.ok()) return status;
  }
  for (const ModelKind& kind : kModelKinds) {
    Status status = MakeFolder(developer / "Models" / kind.folderName);
    if (!status.ok()) return status;
  }

  // One line for each root, both ended by a newline: /tmp/demo gives 20 bytes.
  std::string config = rootText + "\n" + rootText + "\n";
  Status status = WriteBytes(std::vector<std::uint8_t>(config.begin(), config.end()),
                             PathText(root / "config.cfg"));
  if (!status.ok()) return status;

  status = WriteMapFile(DemoMap(), PathText(root / "Maps" / "map01.mp1"));
  if (!status.ok()) return status;

  std::vector<float> colours = DemoTextureColours();
  // 300 colours of three floats are 900 floats, so 3600 bytes, copied in the host's byte order
  // with no header.
  std::vector<std::uint8_t> colourBytes(colours.size() * sizeof(float));
  std::memcpy(colourBytes.data(), colours.data(), colourBytes.size());
  return WriteBytes(colourBytes, PathText(developer / "radhelp.rad"));
}

}  // namespace mapbuild
