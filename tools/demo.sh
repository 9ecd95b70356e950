#!/usr/bin/env bash
# Builds everything, makes the demo data tree in demo/ and runs the main job on it,
# then draws the baked map and the converted model into demo/pictures/, and writes
# their 3D pages beside the pictures.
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
pictures=demo/pictures
mkdir -p "$pictures"
build/bin/mp1-info demo/Maps/map01.mp1 --pages "$pictures/pages" --render "$pictures/map01.png" \
  --html "$pictures/map01.html"
shown=("$pictures/map01.png (the baked map from above and at an angle)"
       "$pictures/pages/ (its lightmap pages, one pixel per texel)"
       "$pictures/map01.html (the map in 3D, to walk through: open it in a browser)")
build/bin/3ds-gen demo/samples
build/bin/karvex-convert --html "$pictures/walker.html" 3 demo/samples/walker.3ds
model="demo/(Developer Files)/Models/EnemyModels.mod/walker.mod"
build/bin/mod-info "$model" --render "$pictures/walker.png"
build/bin/mod-info "$model" --render "$pictures/walker-frames.png" --frame all | tail -n 1
shown+=("$pictures/walker.png (frame 0 of the walker from the front, the side and the top)"
        "$pictures/walker-frames.png (the same views along its walk)"
        "$pictures/walker.html (the walker in 3D, playing its frames)")
echo
echo "Pictures of the demo:"
printf '  %s\n' "${shown[@]}"
