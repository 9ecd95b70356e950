#!/usr/bin/env bash
# Builds everything, makes the demo data tree in demo/ and runs the main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
rm -rf demo
build/bin/mp1-gen demo
# Both programs find config.cfg beside themselves.
cp demo/config.cfg build/bin/config.cfg
build/bin/solvane
if [ -x build/bin/3ds-gen ] && [ -x build/bin/karvex-convert ]; then
  build/bin/3ds-gen demo/samples
  build/bin/karvex-convert 3 demo/samples/walker.3ds
fi
