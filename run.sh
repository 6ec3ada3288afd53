#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the game
# client with the arguments given (none: offline; NAME PORT ADDRESS: online).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ ! -x build/release/bin/qel ]; then
  echo "run.sh: the game client qel is not built yet in this version" >&2
  exit 1
fi
exec build/release/bin/qel "$@"
