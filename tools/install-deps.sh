#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 (run as root). Does
# nothing when everything is already there.
set -euo pipefail
packages=(build-essential cmake ninja-build clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev qt6-base-dev libgl-dev fonts-dejavu-core
          libpng-dev libstb-dev
          # The glTF reader parses its JSON with nlohmann-json (header-only).
          nlohmann-json3-dev
          # The Windows build: mingw-w64, GoogleTest's sources, Wine to run it.
          mingw-w64 g++-mingw-w64-x86-64-posix googletest wine wine64 xvfb
          # The Windows dialog's test: Wine's fonts, input events, window queries,
          # screenshots, and Xlib for its drag source.
          fonts-wine xdotool x11-utils imagemagick libx11-dev
          # The 3D pages' test: headless Chromium (software WebGL), driven by Node.js.
          chromium chromium-driver nodejs
          # A ray tracer as the yardstick of one benchmark, embree-bench (never needed
          # by the tests or the tools).
          libembree-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
