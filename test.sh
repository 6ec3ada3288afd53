#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer preset (a warning fails the
# run), checks the fuzz targets' sources with clang, and runs every test:
# GL tests under a virtual X server (Mesa's software renderer), audio tests
# through OpenAL Soft's null backend. Extra arguments go to ctest (-L gl, -R name...).
set -euo pipefail
cd "$(dirname "$0")"
step() { echo "test.sh: $*"; }
step "checking the Debian packages (scripts/install-deps.sh)"
./scripts/install-deps.sh
# The Windows check's libraries (network and cross-compiler only) are built
# while the Linux build runs; the check waits for them (a lock) when it starts.
step "building the Windows libraries in the background (log: build/windows-deps.log)"
mkdir -p build
./scripts/windows-deps.sh >build/windows-deps.log 2>&1 &
# clang checks the fuzz targets' sources (no build, about 3 CPU-minutes)
# beside the configure and build; the run fails at the end of the build if
# it found anything.
step "checking the fuzz targets' sources with clang in the background (log: build/fuzz-sources.log)"
./scripts/check-fuzz-sources.sh >build/fuzz-sources.log 2>&1 &
fuzz_sources=$!
step "configuring the debug preset in build/debug"
cmake --preset debug >/dev/null
step "building the debug preset (a first build takes about 10 minutes on 8 cores)"
# A warning fails the run, the tests' and benchmarks' too. The compiler
# cache prints a cached compile's warnings again, so a first build shows
# them all; a later run only those of what it rebuilt.
cmake --build --preset debug 2>&1 | tee build/debug/build-output.txt
if grep -q "warning:" build/debug/build-output.txt; then
  echo "test.sh: the debug build printed warnings (above, and in build/debug/build-output.txt)" >&2
  exit 1
fi
if ! wait "$fuzz_sources"; then
  cat build/fuzz-sources.log >&2
  echo "test.sh: clang found faults in the fuzz targets' sources (build/fuzz-sources.log)" >&2
  exit 1
fi

export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
# Mesa's software renderer draws in the drawing thread: the tests run side by
# side already, and LeakSanitizer's check at exit can meet a renderer thread
# still ending and fail the test.
export LP_NUM_THREADS=0
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

step "running the tests (scripts/run-tests.sh: ctest under xvfb-run)"
exec scripts/run-tests.sh build/debug "$@"
