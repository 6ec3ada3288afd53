#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds over its committed corpus.
#   scripts/fuzz.sh <target> [seconds]     e.g. scripts/fuzz.sh text_tree 120
# New inputs that grow coverage go to build/fuzz/found/<target>/; copy the few
# worth keeping into the committed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh <target> [seconds]}
seconds=${2:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$target"
corpus=$(find fuzz -type d -path "*/corpus/$target" | head -n 1)
if [ -z "$corpus" ]; then
  echo "fuzz.sh: no corpus folder fuzz/*/corpus/$target" >&2
  exit 1
fi
binary=$(find build/fuzz -type f -name "fuzz_$target" | head -n 1)
found="build/fuzz/found/$target"
mkdir -p "$found"
exec "$binary" -max_total_time="$seconds" -timeout=10 "$found" "$corpus"
