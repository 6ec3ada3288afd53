#!/usr/bin/env bash
# Cross-builds the Windows programs (qel.exe, qel-server.exe, launcher.exe)
# with Debian's mingw-w64 (cmake/mingw-w64.cmake) against the libraries that
# scripts/windows-deps.sh builds once from Debian's sources, and runs their
# tests under Wine on the X server of the run (Mesa through Wine's opengl32,
# OpenAL Soft's null output). Wine keeps its own prefix in the build folder,
# so the check never touches a user's ~/.wine. The data folder is written by
# the data generator of the Linux debug build (QEL_HOST_DATAGEN overrides).
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows

./scripts/windows-deps.sh
datagen="${QEL_HOST_DATAGEN:-$PWD/build/debug/bin/qel-datagen}"
if [ ! -x "$datagen" ]; then
  cmake --preset debug >/dev/null
  cmake --build --preset debug --target qel-datagen
fi

cmake -S . -B "$build" -G Ninja --toolchain "$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=ON -DQEL_BUILD_BENCH=OFF \
  -DQEL_HOST_DATAGEN="$datagen" >/dev/null
cmake --build "$build" -j "${QEL_JOBS:-4}"

export WINEPREFIX="$PWD/$build/wineprefix"
# Quiet Wine: its fixme notes are not the project's; no desktop integration,
# no Gecko or Mono installer prompts on the first start of the prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export ALSOFT_DRIVERS=null
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
cd "$build"
# Windows and dialogs are drawn through Wine's X11 driver.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --output-on-failure --no-tests=error "$@"
fi
exec ctest --output-on-failure --no-tests=error "$@"
