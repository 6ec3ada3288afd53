#!/usr/bin/env bash
# ./run.sh installs only what building and playing need: on a machine that
# holds the run and build groups it installs nothing (the test group, with
# clang, Wine and mingw-w64, stays out), and with one run package missing it
# installs that package alone. run.sh and install-deps.sh run as written from
# a copy of the tree, with dpkg-query, apt-get, sudo and cmake replaced by
# stubs on PATH that record their calls, and a stub game client.
#   tests/scripts/run-deps.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qel-run-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "run-deps: $*" >&2
  failures=$((failures + 1))
}

tree="$work/tree"
stubs="$work/stubs"
mkdir -p "$tree/scripts" "$tree/build/release/bin" "$stubs"
cp "$source_dir/run.sh" "$tree/"
cp "$source_dir/scripts/install-deps.sh" "$tree/scripts/"

# dpkg-query -W -f='${Status}' PACKAGE: installed when listed in $work/installed.
cat >"$stubs/dpkg-query" <<'STUB'
#!/usr/bin/env bash
package=${!#}
if grep -qx "$package" "$QEL_STUB_WORK/installed"; then echo "install ok installed"; else exit 1; fi
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$QEL_STUB_WORK/apt-get.calls"
STUB
cat >"$stubs/sudo" <<'STUB'
#!/usr/bin/env bash
exec "$@"
STUB
cat >"$stubs/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$QEL_STUB_WORK/cmake.calls"
STUB
cat >"$tree/build/release/bin/qel" <<'STUB'
#!/usr/bin/env bash
echo "$*" >"$QEL_STUB_WORK/qel.started"
STUB
chmod +x "$stubs"/* "$tree/build/release/bin/qel"

run_and_build=$("$tree/scripts/install-deps.sh" --list run && "$tree/scripts/install-deps.sh" --list build)
missing_one=$("$tree/scripts/install-deps.sh" --list run | head -n 1)

run() {
  rm -f "$work/apt-get.calls" "$work/cmake.calls" "$work/qel.started"
  QEL_STUB_WORK="$work" PATH="$stubs:$PATH" DISPLAY=:99 "$tree/run.sh" Mr.X 30000 10.0.0.1 \
    >"$work/run.out" 2>&1 || fail "run.sh ended with $? ($1): $(cat "$work/run.out")"
  [ "$(cat "$work/qel.started" 2>/dev/null)" = "Mr.X 30000 10.0.0.1" ] ||
    fail "run.sh did not start the game with its arguments ($1): $(cat "$work/run.out")"
}

# The run and build groups installed, the test group not.
echo "$run_and_build" >"$work/installed"
run "run and build installed"
[ ! -e "$work/apt-get.calls" ] || fail "run.sh installed packages: $(cat "$work/apt-get.calls")"

# One run package missing: that one is installed, nothing of the test group.
grep -vx "$missing_one" <<<"$run_and_build" >"$work/installed"
run "$missing_one missing"
installs=$(grep "install" "$work/apt-get.calls" 2>/dev/null || true)
[ "$installs" = "install -y -q --no-install-recommends $missing_one" ] ||
  fail "with $missing_one missing run.sh asked apt-get for: '$installs'"

[ "$failures" -eq 0 ] || exit 1
echo "run-deps: run.sh installs the run and build groups only"
