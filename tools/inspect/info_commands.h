#pragma once

// The two inspection programs; each returns its exit code. A bad file or a failed
// write prints one line, "<program>: ...", to err and gives 1; wrong arguments
// give the usage on err and 2.
//
//   mp1-info MAP [--pages DIR] [--render FILE.png] [--html FILE.html]
//   mod-info MODEL [--render FILE.png] [--frame K|all] [--html FILE.html]

#include <cstdio>
#include <string>
#include <vector>

#include "common/status.h"
#include "converter/model/model_reader.h"

namespace inspect {

constexpr int kExitFailure = 1;  // a bad file or a failed write
constexpr int kExitUsage = 2;    // wrong arguments

extern const char kMp1InfoUsage[];
extern const char kModInfoUsage[];

int RunMp1Info(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
int RunModInfo(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// Writes the 3D page of a model to a system path and says so on out, as mod-info
// --html does.
common::Status WriteModelPage(const converter::ModelFileData& model, const std::string& systemPath,
                              std::FILE* out);
// Reads the model file at modelPath and writes its page to pagePath: karvex-convert
// --html, for the model it saved.
common::Status WriteModelFilePage(const std::string& modelPath, const std::string& pagePath,
                                  std::FILE* out);

}  // namespace inspect
