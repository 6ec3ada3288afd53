#!/usr/bin/env bash
# Runs ctest in a build folder that has been built, as ./test.sh does after
# its build (which sets the sanitizers' and the drivers' variables first):
# every test under one virtual X server (xvfb-run), and the drawing tests
# each on an X server of their own for their run, handed out by ctest from
# the servers started here (one per processor, at least two), so that they
# run side by side without meeting each other's windows, pointer or keyboard
# focus. Runs may overlap, in one build folder too: each hands out only the
# servers it started (their list lives in a folder of its own) and ends only
# those. Extra arguments go to ctest.
#   scripts/run-tests.sh BUILD_DIR [CTEST_ARGS...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/run-tests.sh BUILD_DIR [CTEST_ARGS...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift

count=$(( $(nproc) > 2 ? $(nproc) : 2 ))
servers=()
own=$(mktemp -d -t run-tests.XXXXXX)
stop_servers() {
  local pid
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$own"
}
trap stop_servers EXIT
# -noreset: by default an X server resets whenever its last client leaves,
# and a test that connects during that reset fails to open its display.
for ((i = 0; i < count; i++)); do
  # Each server picks a free display number itself and writes it when ready.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$own/$i" 2>/dev/null &
  servers+=("$!")
done
ids=""
for ((i = 0; i < count; i++)); do
  # A loaded machine can hold a starting server back for many seconds.
  for ((tries = 0; tries < 1200; tries++)); do
    grep -q '^[0-9][0-9]*$' "$own/$i" && break
    sleep 0.1
  done
  number=$(grep -m1 '^[0-9][0-9]*$' "$own/$i") || {
    echo "run-tests: Xvfb gave no display number within two minutes" >&2
    exit 1
  }
  ids+="${ids:+,}{\"id\":\"$number\",\"slots\":1}"
done
# Not in the build folder: a run started there a moment later would put its
# own servers in it before this run's ctest has read it, and this run's tests
# would draw on servers that end with the other run.
spec="$own/displays.json"
printf '{"version":{"major":1,"minor":0},"local":[{"displays":[%s]}]}\n' "$ids" >"$spec"

cd "$build"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure --no-tests=error -j "$(nproc)" --resource-spec-file "$spec" "$@" ||
  status=$?
exit $status
