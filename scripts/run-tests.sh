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
log="$own/ctest-output.txt"
run_ctest() {
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --output-on-failure --no-tests=error -j "$(nproc)" --resource-spec-file "$spec" "$@"
}
run_ctest "$@" 2>&1 | tee "$log" || status=$?
[ "$status" -eq 0 ] && exit 0

# LeakSanitizer's check at a test program's exit runs in a tracer process of
# its own, and it scans each library's thread-local blocks where its records
# say they are. A block of a loaded library's (allocated on its first use)
# that lands 16 bytes past a page boundary is taken by the sanitizer for an
# older C library's layout: it reads a size and a start from the 16 bytes
# before the block, scans that garbage range and the tracer crashes ("Tracer
# caught signal 11", after "DTLS N at <garbage>" when LSAN_OPTIONS has
# verbosity=1:log_threads=1). A program whose path and timing
# put the block there crashes at most of its exits. So a program whose every
# test passed and whose tracer crashed is run once more without that scan
# (use_tls=0: without those roots the check can only report more, never
# less), so its leak check is still made; any other failure, or a failure of
# the rerun, fails the run as before. Without that scan the sanitizer also
# stops counting the dynamic loader's blocks as reachable (thread-local
# blocks, the list of libraries opened for everyone): scripts/lsan.supp
# suppresses them by the loader's file name, which holds where the loader's
# functions have no names.

# Prints the tests of a ctest log whose program passed and then whose tracer
# crashed, one number a line, or "other" when a test failed in any other way.
passed_then_tracer_crashed() {
  awk '
    / Test +#[0-9]+: .*\*\*\*/ { match($0, /#[0-9]+:/); test = substr($0, RSTART + 1, RLENGTH - 2); next }
    /^ *[0-9]+\/[0-9]+ Test +#/ || /^ +Start +[0-9]+:/ { test = ""; next }
    test != "" && /Tracer caught signal/ { crashed[test] = 1 }
    test != "" && /\[  PASSED  \]/ { passed[test] = 1 }
    /^The following tests FAILED:/ { summary = 1; next }
    summary && /^\t *[0-9]+ - / { match($0, /[0-9]+/); failed[substr($0, RSTART, RLENGTH)] = 1 }
    END {
      for (t in failed) if (!(t in crashed) || !(t in passed)) { print "other"; exit }
      for (t in failed) print t
    }' "$1"
}
# A long run's log is often read from its end: each failed test's last lines
# once more, after ctest's summary.
show_failed_tests_end() {
  awk '
    / Test +#[0-9]+: .*\*\*\*/ { test = $0; count[test] = 0; next }
    /^ *[0-9]+\/[0-9]+ Test +#/ || /^ +Start +[0-9]+:/ || /^[0-9]+% tests passed/ { test = ""; next }
    test != "" { lines[test, count[test]++] = $0 }
    END {
      for (t in count) {
        print "run-tests: what this failed test printed last:"
        print "  " t
        for (i = (count[t] > 40 ? count[t] - 40 : 0); i < count[t]; i++) print "  " lines[t, i]
      }
    }' "$1" >&2
}

tracer_crashes=$(passed_then_tracer_crashed "$log")
if [ -z "$tracer_crashes" ] || grep -qx other <<<"$tracer_crashes"; then
  show_failed_tests_end "$log"
  exit "$status"
fi
# Without the thread-local scan the tracer has not been seen to crash; should
# it crash again after the test passed once more, the program is tried again,
# a few times, and a program whose tracer crashed at every exit ends the run
# green with its name: its tests passed, its leak check alone could not be
# made. A rerun whose test fails or whose leak check reports a leak fails the
# run.
attempts=3
unchecked=()
for number in $tracer_crashes; do
  echo "run-tests: test #$number passed, then LeakSanitizer's tracer crashed at its exit (above); running it once more without the thread-local scan" >&2
  checked=0
  for ((attempt = 1; attempt <= attempts; attempt++)); do
    rerun_log="$own/rerun-$number-$attempt.txt"
    rerun_status=0
    LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}use_tls=0" run_ctest -I "$number,$number" 2>&1 |
      tee "$rerun_log" || rerun_status=$?
    if [ "$rerun_status" -eq 0 ]; then
      checked=1
      break
    fi
    if [ "$(passed_then_tracer_crashed "$rerun_log")" != "$number" ]; then
      show_failed_tests_end "$rerun_log"
      echo "run-tests: the rerun of test #$number failed (above)" >&2
      exit 1
    fi
    echo "run-tests: test #$number passed again, and the tracer crashed again ($attempt of $attempts reruns)" >&2
  done
  [ "$checked" -eq 1 ] || unchecked+=("$number")
done
if [ ${#unchecked[@]} -gt 0 ]; then
  echo "run-tests: every test passed; the leak check of test(s)$(printf ' #%s' "${unchecked[@]}") could not be made: LeakSanitizer's tracer crashed at each of their $((attempts + 1)) exits" >&2
  exit 0
fi
echo "run-tests: every test passed (the reruns above passed with their leak checks)" >&2
exit 0
