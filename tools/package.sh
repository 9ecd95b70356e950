#!/usr/bin/env bash
# Builds the release programs for Linux and Windows and writes the packages
# dist/karvex-solvane-<version>-linux-x64.tar.gz and
# dist/karvex-solvane-<version>-windows-x64.zip: the programs, a config.cfg that
# names two example roots, the README and the licence, in one folder; and the
# Debian package dist/karvex-solvane_<version>_amd64.deb, with the programs in
# /usr/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
version=$(sed -n 's/^project(KarvexSolvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKS_TESTS=OFF -DKS_BENCH=OFF
nice -n 10 cmake --build build-release -j"${KS_JOBS:-2}"
# The Windows build of tools/check.sh is a release build already.
bash tools/build-windows.sh

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p dist
for platform in linux windows; do
  name="karvex-solvane-$version-$platform-x64"
  build=build-release
  [ "$platform" = windows ] && build=build-win
  cmake --install "$build" --prefix "$stage/$name" --component folder --strip >/dev/null
  if [ "$platform" = windows ]; then
    rm -f "dist/$name.zip"
    (cd "$stage" && cmake -E tar cf "$OLDPWD/dist/$name.zip" --format=zip "$name")
    echo "dist/$name.zip"
  else
    (cd "$stage" && cmake -E tar czf "$OLDPWD/dist/$name.tar.gz" "$name")
    echo "dist/$name.tar.gz"
  fi
done
(cd build-release && cpack -G DEB -B "$stage/deb" >/dev/null)
cp -f "$stage"/deb/karvex-solvane_*.deb dist/
ls dist/karvex-solvane_"$version"_*.deb
