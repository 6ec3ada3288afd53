#!/usr/bin/env bash
# Lays out the Windows folder of the game, ready to zip:
#   scripts/windows-package.sh [FOLDER]        default build/qel-windows
# FOLDER then holds qel.exe, qel-server.exe, launcher.exe, the libraries'
# DLLs, the data folder (with the font and its licence), LICENSE.txt and
# README.txt. The libraries come from scripts/windows-deps.sh (built once);
# the data folder is written by the data generator of a Linux build.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/qel-windows}"
build=build/windows-release

./scripts/windows-deps.sh
datagen="${QEL_HOST_DATAGEN:-$PWD/build/debug/bin/qel-datagen}"
if [ ! -x "$datagen" ]; then
  cmake --preset debug >/dev/null
  cmake --build --preset debug --target qel-datagen
fi
cmake -S . -B "$build" -G Ninja --toolchain "$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF \
  -DQEL_HOST_DATAGEN="$datagen" >/dev/null
cmake --build "$build" -j "${QEL_JOBS:-4}"
rm -rf "$out"
cmake --install "$build" --prefix "$out" >/dev/null
echo "windows-package: $out"
