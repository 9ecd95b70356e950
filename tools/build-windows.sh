#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64 into build-win/bin/ (the tests
# too, unless KS_TESTS=OFF is given). Extra arguments go to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KS_WIN_BUILD_DIR:-build-win}
launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "${launcher[@]}" "$@"
nice -n 10 cmake --build "$build" -j"${KS_JOBS:-2}"
