#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 (run as root). Does
# nothing when everything is already there.
set -euo pipefail
packages=(build-essential cmake ninja-build clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev qt6-base-dev libgl-dev fonts-dejavu-core
          libpng-dev)
# The Windows build (mingw-w64) and the Windows dialog's test: Wine with its fonts,
# a virtual X screen, input events, window queries and screenshots.
packages+=(mingw-w64 g++-mingw-w64-x86-64-posix wine wine64 fonts-wine xvfb xdotool x11-utils
           imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
