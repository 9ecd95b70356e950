#!/usr/bin/env bash
# Runs the cross-built Windows programs under Wine: every test of the Windows
# build, then checks that both platforms write the same bytes: karvex-convert on
# every real .3ds and glTF sample as kinds 1 and 3, solvane on the demo map (as it
# is and with --extra 2, a room with --bounce 2), and the 3D pages of mp1-info and mod-info.
# Usage: check-windows.sh WINDOWS_BUILD LINUX_BUILD
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "${1:?usage: check-windows.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)
linux=$(cd "${2:?usage: check-windows.sh WINDOWS_BUILD LINUX_BUILD}" && pwd)

# A Wine prefix of the build's own, made on first use; no Mono or Gecko installers.
export WINEPREFIX="$win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
wineboot --init >/dev/null 2>&1 || true

(cd "$win" && ctest --output-on-failure -j2 --timeout 1200)

# Wine's drive Z: is the Linux root.
winpath() { echo "Z:${1//\//\\}"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

samples="$root/tests/data/3ds"
compared=0
for platform in linux windows; do
  tree="$work/$platform"
  for folder in ObjectonMapModels.mod WallModels.mod EnemyModels.mod DoorModels.mod \
                HoleModels.mod WindowModels.mod; do
    mkdir -p "$tree/(Developer Files)/Models/$folder"
  done
done
printf '%s\n%s\n' "$work/linux" "$work/linux" >"$work/linux.cfg"
printf '%s\r\n%s\r\n' "$(winpath "$work/windows")" "$(winpath "$work/windows")" >"$work/windows.cfg"
gltf_samples="$root/tests/data/gltf"
shopt -s nullglob nocaseglob
for sample in "$samples"/*.3ds "$gltf_samples"/*.gltf "$gltf_samples"/*.glb; do
  # A glTF sample without animation is converted static, as the dialog allows.
  static=()
  case "$sample" in *.3ds | *.3DS) ;; *) static=(--static) ;; esac
  for kind in 1 3; do
    "$linux/bin/karvex-convert" --config "$work/linux.cfg" "${static[@]}" "$kind" "$sample" \
      >/dev/null || { echo "karvex-convert failed on $sample as kind $kind"; status=1; }
    wine "$win/bin/karvex-convert.exe" --config "$(winpath "$work/windows.cfg")" "${static[@]}" \
      "$kind" "$(winpath "$sample")" >/dev/null ||
      { echo "karvex-convert.exe failed on $sample as kind $kind"; status=1; }
    compared=$((compared + 1))
  done
done
shopt -u nullglob nocaseglob
models() { (cd "$1" && find . -type f -name '*.mod' | sort); }
if [ "$(models "$work/linux")" != "$(models "$work/windows")" ]; then
  echo "karvex-convert: the platforms wrote different model files:"
  diff <(models "$work/linux") <(models "$work/windows") || true
  status=1
fi
written=0
while IFS= read -r model; do
  written=$((written + 1))
  if ! cmp "$work/linux/$model" "$work/windows/$model"; then
    echo "karvex-convert: different bytes on Windows: $model"
    status=1
  fi
done < <(models "$work/linux")
echo "karvex-convert: $compared conversions, $written model files compared"
if ((compared == 0)); then
  echo "karvex-convert: no .3ds samples in $samples to compare"
  status=1
fi

# The demo map, baked by each platform's solvane beside its own config.cfg.
"$linux/bin/mp1-gen" "$work/demo" >/dev/null
for platform in linux windows; do
  mkdir -p "$work/bake-$platform/bin"
  cp -r "$work/demo/." "$work/bake-$platform/tree"
done
printf '%s\n%s\n' "$work/bake-linux/tree" "$work/bake-linux/tree" >"$work/bake-linux/bin/config.cfg"
cp "$linux/bin/solvane" "$work/bake-linux/bin/"
printf '%s\r\n%s\r\n' "$(winpath "$work/bake-windows/tree")" "$(winpath "$work/bake-windows/tree")" \
  >"$work/bake-windows/bin/config.cfg"
cp "$win/bin/solvane.exe" "$work/bake-windows/bin/"
# Once with one sample a lumel, once with --extra 2, each from the demo map as made.
for extra in "" 2; do
  for platform in linux windows; do
    cp "$work/demo/Maps/map01.mp1" "$work/bake-$platform/tree/Maps/map01.mp1"
  done
  options=()
  [[ -n $extra ]] && options=(--extra "$extra")
  "$work/bake-linux/bin/solvane" "${options[@]}" >/dev/null
  wine "$work/bake-windows/bin/solvane.exe" "${options[@]}" >/dev/null
  name="solvane${extra:+ --extra $extra}"
  if cmp "$work/bake-linux/tree/Maps/map01.mp1" "$work/bake-windows/tree/Maps/map01.mp1"; then
    echo "$name: the demo map baked on both platforms is the same"
  else
    echo "$name: different bytes on Windows"
    status=1
  fi
done
# The 3D pages of the baked map and of the first converted model, from the same
# files on both platforms.
map="$work/bake-linux/tree/Maps/map01.mp1"
model="$work/linux/$(models "$work/linux" | head -n 1)"
"$linux/bin/mp1-info" "$map" --html "$work/map-linux.html" >/dev/null
wine "$win/bin/mp1-info.exe" "$(winpath "$map")" --html "$(winpath "$work/map-windows.html")" \
  >/dev/null
"$linux/bin/mod-info" "$model" --html "$work/model-linux.html" >/dev/null
wine "$win/bin/mod-info.exe" "$(winpath "$model")" --html "$(winpath "$work/model-windows.html")" \
  >/dev/null
for page in map model; do
  if cmp "$work/$page-linux.html" "$work/$page-windows.html"; then
    echo "$page page: the same on both platforms"
  else
    echo "$page page: different bytes on Windows"
    status=1
  fi
done
# Bounced light on a map of one room (the demo map's bounce takes minutes under the
# sanitizers).
"$linux/bin/mp1-gen" --force "$work/room" --rooms 1 >/dev/null
for platform in linux windows; do
  cp "$work/room/Maps/map01.mp1" "$work/bake-$platform/tree/Maps/map01.mp1"
done
"$work/bake-linux/bin/solvane" --bounce 2 --ambient 0.5 >/dev/null
wine "$work/bake-windows/bin/solvane.exe" --bounce 2 --ambient 0.5 >/dev/null
if cmp "$work/bake-linux/tree/Maps/map01.mp1" "$work/bake-windows/tree/Maps/map01.mp1"; then
  echo "solvane --bounce 2 --ambient 0.5: a room baked on both platforms is the same"
else
  echo "solvane --bounce 2 --ambient 0.5: different bytes on Windows"
  status=1
fi

exit $status
