#!/usr/bin/env bash
# Runs each fuzz target of a build tree for a bounded time. Any crash, leak,
# sanitizer report or hang fails the run; the offending input is kept in
# <build>/fuzz-findings/<target>/ to be added to tests/fuzz/regressions/<target>/.
set -euo pipefail
build=$(cd "${1:?usage: fuzz.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/bin"
status=0
for target in fuzz-3ds fuzz-mp1 fuzz-config fuzz-mod fuzz-gltf; do
  [ -x "$bin/$target" ] || { echo "missing $bin/$target"; exit 1; }
  corpus="$build/fuzz-corpus/$target"
  findings="$build/fuzz-findings/$target"
  mkdir -p "$corpus" "$findings"
  "$bin/fuzz-seeds" "$target" "$corpus" >/dev/null  # the converter's reader lines
  regressions="$root/tests/fuzz/regressions/$target"
  [ -d "$regressions" ] || { echo "missing $regressions"; exit 1; }
  cp -f "$regressions"/* "$corpus"/ 2>/dev/null || true  # none yet: nothing to copy
  extra=()
  if [ "$target" = fuzz-3ds ]; then
    extra+=(-dict="$root/tests/fuzz/3ds.dict")
    samples="$root/tests/data/3ds"
    [ -d "$samples" ] && cp -f "$samples"/*.[3][dD][sS] "$corpus"/ 2>/dev/null || true
  fi
  if [ "$target" = fuzz-gltf ]; then
    extra+=(-dict="$root/tests/fuzz/gltf.dict")
    samples="$root/tests/data/gltf"
    [ -d "$samples" ] && cp -f "$samples"/*.gltf "$samples"/*.glb "$corpus"/ 2>/dev/null || true
  fi
  echo "== $target for ${seconds}s"
  if ! (cd "$findings" && "$bin/$target" "${extra[@]}" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 "$corpus" 2>"$findings/log.txt"); then
    echo "$target: finding, see $findings"
    tail -n 60 "$findings/log.txt"
    status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$findings/log.txt" || true
  fi
done
exit $status
