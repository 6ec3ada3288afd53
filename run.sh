#!/usr/bin/env bash
# Builds the game and starts it in a window: installs what is missing,
# builds the release preset (the game's programs, no tests) and starts the
# game client with the arguments given (none: offline; NAME PORT ADDRESS:
# online). Without a display it says so and stops with status 1.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set): the game needs an X session to open its window" >&2
  exit 1
fi
step() { echo "run.sh: $*"; }
# What building and playing need; the test group (test tools, clang, Wine,
# mingw-w64) is test.sh's.
step "checking the Debian packages of the run and build groups (scripts/install-deps.sh run build)"
./scripts/install-deps.sh run build
step "configuring the release preset in build/release"
cmake --preset release >/dev/null
step "building the release preset"
cmake --build --preset release
step "starting the game (build/release/bin/qel)"
exec build/release/bin/qel "$@"
