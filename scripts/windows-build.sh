#!/usr/bin/env bash
# Cross-builds the Windows programs (qel.exe, qel-server.exe, launcher.exe),
# their tests and the data folder in build/windows with Debian's mingw-w64
# (cmake/mingw-w64.cmake), against the libraries that scripts/windows-deps.sh
# builds once from Debian's sources. The data folder is written by the data
# generator of the Linux debug build (QEL_HOST_DATAGEN overrides), which is
# built first when missing. One build at a time: a second caller waits. Like
# every build it follows CMAKE_BUILD_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
mkdir -p build
exec 8>build/windows.lock
flock 8

./scripts/windows-deps.sh
datagen="${QEL_HOST_DATAGEN:-$PWD/build/debug/bin/qel-datagen}"
if [ ! -x "$datagen" ]; then
  cmake --preset debug >/dev/null
  cmake --build --preset debug --target qel-datagen
fi

cmake -S . -B "$build" -G Ninja --toolchain "$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=ON -DQEL_BUILD_BENCH=OFF \
  -DQEL_HOST_DATAGEN="$datagen" >/dev/null
cmake --build "$build"
