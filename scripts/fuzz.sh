#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds over its committed corpus.
#   scripts/fuzz.sh <target> [seconds]     e.g. scripts/fuzz.sh text_tree 120
# The targets are the folders fuzz/*/corpus/<target>; without arguments the
# script prints its usage and their names. New inputs that grow coverage go to
# build/fuzz/found/<target>/; copy the few worth keeping into the committed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

targets() { find fuzz -type d -path '*/corpus/*' -printf '%f\n' | sort; }
usage() {
  echo "usage: scripts/fuzz.sh <target> [seconds]   (default 60 seconds)"
  echo "targets:"
  targets | sed 's/^/  /'
}

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  usage >&2
  exit 2
fi
target=$1
seconds=${2:-60}
if ! targets | grep -qx -- "$target"; then
  echo "fuzz.sh: unknown target '$target'" >&2
  usage >&2
  exit 2
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "fuzz.sh: seconds must be a positive whole number, not '$seconds'" >&2
  exit 2
fi
corpus=$(find fuzz -type d -path "*/corpus/$target" | head -n 1)

echo "fuzz.sh: configuring and building fuzz_$target (preset fuzz)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "fuzz_$target"
binary=$(find build/fuzz -type f -name "fuzz_$target" | head -n 1)
found="build/fuzz/found/$target"
mkdir -p "$found"
exec "$binary" -max_total_time="$seconds" -timeout=10 "$found" "$corpus"
