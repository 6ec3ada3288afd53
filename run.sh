#!/usr/bin/env bash
# Installs what is missing, builds the release preset (the game's programs,
# no tests) and starts the game client with the arguments given (none:
# offline; NAME PORT ADDRESS: online).
set -euo pipefail
cd "$(dirname "$0")"
step() { echo "run.sh: $*"; }
step "checking the Debian packages (scripts/install-deps.sh)"
./scripts/install-deps.sh
step "configuring the release preset in build/release"
cmake --preset release >/dev/null
step "building the release preset"
cmake --build --preset release
if [ ! -x build/release/bin/qel ]; then
  echo "run.sh: the game client qel is not built yet in this version" >&2
  exit 1
fi
exec build/release/bin/qel "$@"
