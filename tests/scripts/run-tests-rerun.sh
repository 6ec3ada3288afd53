#!/usr/bin/env bash
# scripts/run-tests.sh after LeakSanitizer's tracer crashed at a passed test
# program's exit: the program is run again without the thread-local scan and
# the run is green when the rerun's leak check finds only the dynamic
# loader's blocks, with or without names for the loader's functions
# (symbolize=0 takes every name away, as on a Debian without libc6-dbg), and
# with the C library's dlerror record, which only names suppress; a
# leak of the program's own fails the run, and so does a failed test; a
# tracer that crashes at every exit leaves the run green and says so.
# run-tests.sh and scripts/lsan.supp run as written from a copy of the tree,
# with a real ctest over one test of the program given, and Xvfb and
# xvfb-run replaced by stubs on PATH.
#   tests/scripts/run-tests-rerun.sh SOURCE_DIR RERUN_PROGRAM
set -euo pipefail
source_dir=$1
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/qel-run-tests-rerun.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "run-tests-rerun: $*" >&2
  failures=$((failures + 1))
}

tree="$work/tree"
stubs="$work/stubs"
mkdir -p "$tree/scripts" "$stubs"
cp "$source_dir/scripts/run-tests.sh" "$source_dir/scripts/lsan.supp" "$tree/scripts/"

# Xvfb -displayfd 3 ...: says its display number and waits to be ended.
cat >"$stubs/Xvfb" <<'STUB'
#!/usr/bin/env bash
echo 99 >&3
exec sleep 300
STUB
# xvfb-run -a -s ARGS COMMAND...: runs the command.
cat >"$stubs/xvfb-run" <<'STUB'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do
  case "$1" in
    -a) shift ;;
    -s) shift 2 ;;
    *) break ;;
  esac
done
exec "$@"
STUB
chmod +x "$stubs"/*

# What the run printed, for a failure's message. A failed test's output is
# shown by the ctest that runs this test, and run-tests.sh reads it: the
# markers it takes for a passed test and a tracer crash are bent here.
shown() {
  sed -e 's/^/    | /' -e 's/\[  PASSED  \]/[ passed ]/' -e 's/Tracer caught signal/Tracer caught-signal/' "$1"
}

# case: mode, names (1: symbolized, 0: no names), expected status (0 or
# "fail"), a text the run must print
check() {
  local mode=$1 names=$2 expected=$3 text=$4
  local build="$work/build-$mode-$names"
  mkdir -p "$build"
  printf 'add_test(rerun.%s "%s" "%s")\nset_tests_properties(rerun.%s PROPERTIES TIMEOUT 120)\n' \
    "$mode" "$program" "$mode" "$mode" >"$build/CTestTestfile.cmake"
  local status=0
  PATH="$stubs:$PATH" \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:symbolize=$names" \
    LSAN_OPTIONS="suppressions=$tree/scripts/lsan.supp:print_suppressions=0" \
    "$tree/scripts/run-tests.sh" "$build" >"$work/out" 2>&1 || status=$?
  local label="$mode, symbolize=$names"
  if [ "$expected" = 0 ] && [ "$status" -ne 0 ]; then
    fail "$label: the run ended with $status, expected 0:"$'\n'"$(shown "$work/out")"
  elif [ "$expected" = fail ] && [ "$status" -eq 0 ]; then
    fail "$label: the run ended with 0, expected a failure:"$'\n'"$(shown "$work/out")"
  elif ! grep -qF -- "$text" "$work/out"; then
    fail "$label: the run did not print '$text':"$'\n'"$(shown "$work/out")"
  fi
}

check crash-once 1 0 "the reruns above passed with their leak checks"
check crash-once 0 0 "the reruns above passed with their leak checks"
check crash-always 0 0 "the leak check of test(s) #1 could not be made"
# The C library's dlerror record is suppressed by its function's name, which
# libc6-dbg (the test group) gives.
check dlerror 1 0 "the reruns above passed with their leak checks"
check leak 1 fail "Direct leak of 48 byte(s)"
check leak 0 fail "Direct leak of 48 byte(s)"
check fail 1 fail "Rerun.Program"

if [ "$failures" -gt 0 ] && ! dpkg-query -W -f='${Status}' libc6-dbg 2>/dev/null | grep -q "ok installed"; then
  echo "run-tests-rerun: libc6-dbg is not installed (scripts/install-deps.sh test): without it the C library's functions have no names" >&2
fi
[ "$failures" -eq 0 ] || exit 1
echo "run-tests-rerun: a rerun after a tracer crash passes with the loader's blocks, with or without names, and fails on the program's own leak"
