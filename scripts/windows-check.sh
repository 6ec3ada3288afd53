#!/usr/bin/env bash
# Cross-builds the Windows programs (qel-server.exe, launcher.exe) and the
# client's start-up layer with Debian's mingw-w64 (cmake/mingw-w64.cmake), and
# runs their tests under Wine. Wine keeps its own prefix in the build folder,
# so the check never touches a user's ~/.wine. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows

cmake -S . -B "$build" -G Ninja --toolchain "$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=ON -DQEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${QEL_JOBS:-4}"

export WINEPREFIX="$PWD/$build/wineprefix"
# Quiet Wine: its fixme notes are not the project's; no desktop integration,
# no Gecko or Mono installer prompts on the first start of the prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
cd "$build"
# The launcher's dialog is drawn through Wine's X11 driver.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --output-on-failure --no-tests=error "$@"
fi
exec ctest --output-on-failure --no-tests=error "$@"
