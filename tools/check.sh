#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer, with every
# warning an error, and runs every test; builds the baker and its tests under
# ThreadSanitizer and runs them; then runs each fuzz target for a bounded time;
# then cross-builds the Windows programs and runs their tests and the converter
# dialog under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKS_SANITIZE=ON -DKS_FUZZ=ON -DCMAKE_CXX_FLAGS=-Werror
cmake --build build-check
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-check && ctest --output-on-failure -j2)
# The baker's libraries, tests and solvane again under ThreadSanitizer, in a build of
# their own: a reported race stops the test program that met it and fails the run.
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKS_TSAN=ON -DKS_QT=OFF -DKS_BENCH=OFF -DCMAKE_CXX_FLAGS=-Werror
cmake --build build-tsan --target baker_map_test baker_lighting_test solvane_test solvane
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --output-on-failure -j2)
bash tools/fuzz.sh build-check "${KS_FUZZ_SECONDS:-60}"
# The Windows programs, cross-built and tested under Wine, then the converter dialog
# under Wine on a virtual X screen. KS_SKIP_WINDOWS=1 leaves them out of a quick
# local run; CI always runs them.
if [ "${KS_SKIP_WINDOWS:-0}" != 1 ]; then
  bash tools/build-windows.sh
  bash tools/check-windows.sh build-win build-check
  bash tools/test-windows-dialog.sh build-win
fi
