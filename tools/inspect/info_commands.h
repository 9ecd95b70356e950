#pragma once

// The two inspection programs; each returns its exit code. A bad file or a failed
// write prints one line, "<program>: ...", to err and gives 1; wrong arguments
// give the usage on err and 2.
//
//   mp1-info MAP [--pages DIR] [--render FILE.png] [--html FILE.html]
//   mod-info MODEL [--render FILE.png] [--frame K|all]

#include <cstdio>
#include <string>
#include <vector>

namespace inspect {

constexpr int kExitFailure = 1;  // a bad file or a failed write
constexpr int kExitUsage = 2;    // wrong arguments

extern const char kMp1InfoUsage[];
extern const char kModInfoUsage[];

int RunMp1Info(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
int RunModInfo(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace inspect
