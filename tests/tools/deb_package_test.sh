#!/usr/bin/env bash
# Writes the Debian package of a build tree, unpacks it into a scratch root and runs
# the installed solvane: the programs are in /usr/bin, the licence and the README in
# the package's documentation folder, and the package depends on Qt 6 Widgets.
#
#   bash tests/tools/deb_package_test.sh BUILD
set -euo pipefail
build=$(realpath "$1")
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/karvex-solvane_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no karvex-solvane_*.deb written"

depends=$(dpkg-deb -f "$deb" Depends)
grep -qE '(^|, )libqt6widgets6( |,|$)' <<<"$depends" || fail "Depends lacks libqt6widgets6: $depends"

dpkg -x "$deb" "$work/root"
for program in karvex karvex-convert solvane mp1-gen mp1-info mod-info; do
  [ -x "$work/root/usr/bin/$program" ] || fail "usr/bin/$program missing"
done
doc="$work/root/usr/share/doc/karvex-solvane"
cmp -s "$source/LICENSE" "$doc/copyright" || fail "copyright is not the LICENSE"
[ -f "$doc/README.md" ] || fail "README.md missing"

version=$(sed -n 's/^project(KarvexSolvane VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
out=$("$work/root/usr/bin/solvane" --version) || fail "solvane --version failed"
grep -qF "$version" <<<"$out" || fail "solvane --version printed: $out"
echo "ok: $(basename "$deb"): $out"
