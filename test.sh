#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer preset and runs every test:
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
step "configuring the debug preset in build/debug"
cmake --preset debug >/dev/null
step "building the debug preset (a first build takes about 10 minutes on 8 cores)"
cmake --build --preset debug

export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

step "running the tests (ctest under xvfb-run)"
cd build/debug
# -noreset: by default the X server resets whenever its last client leaves,
# and a test that connects during that reset fails to open its display.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure --no-tests=error -j "$(nproc)" "$@"
