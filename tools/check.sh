#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, then each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKS_SANITIZE=ON -DKS_FUZZ=ON
cmake --build build-check
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-check && ctest --output-on-failure -j2)
if [ -x tools/fuzz.sh ]; then
  bash tools/fuzz.sh build-check "${KS_FUZZ_SECONDS:-60}"
fi

# Windows: the cross build, then the converter dialog under Wine on a virtual X
# screen. KS_SKIP_WINDOWS=1 skips them for a quick local run; CI never sets it.
if [ "${KS_SKIP_WINDOWS:-0}" != 1 ]; then
  bash tools/build-windows.sh
  bash tools/test-windows-dialog.sh build-win
fi
