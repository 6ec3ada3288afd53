#!/usr/bin/env bash
# Cross-builds the Windows programs (qel.exe, qel-server.exe, launcher.exe),
# their tests and the data folder in build/windows with Debian's mingw-w64
# (cmake/mingw-w64.cmake), against the libraries that scripts/windows-deps.sh
# builds once from Debian's sources. The data folder is written by the data
# generator of the Linux debug build (QEL_HOST_DATAGEN overrides) and checked
# against the game's timed rows by the qel-timedrows beside it, and the
# Windows client meets the relay server and the scripted client of that
# build (QEL_HOST_BUILD names another Linux build with tests); they are built
# first when missing. One build at a time: a second caller waits. Like every
# build it follows CMAKE_BUILD_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
mkdir -p build
exec 8>build/windows.lock
flock 8

./scripts/windows-deps.sh
host="${QEL_HOST_BUILD:-$PWD/build/debug}"
datagen="${QEL_HOST_DATAGEN:-$host/bin/qel-datagen}"
timedrows="$(dirname "$datagen")/qel-timedrows"
for program in "$datagen" "$timedrows" "$host/bin/qel-server" \
    "$host/tests/qel/scenes/online/qel_online_bot"; do
  if [ ! -x "$program" ]; then
    [ -n "${QEL_HOST_BUILD:-}" ] || cmake --preset debug >/dev/null
    cmake --build "$host" --target qel-datagen qel-timedrows qel-server qel_online_bot
    break
  fi
done

cmake -S . -B "$build" -G Ninja --toolchain "$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=ON -DQEL_BUILD_BENCH=OFF \
  -DQEL_HOST_DATAGEN="$datagen" -DQEL_HOST_BUILD="$host" >/dev/null
cmake --build "$build"
