#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the tree a games package
# would ship: every program answers --version through its link in games/, the
# game client started by its link's path from another folder reaches its
# title (on an X server of its own; QEL_PRESS_ESCAPE names the program that
# presses Escape there), the relay server finds its folder through the link
# and serves a connection, the data folder holds exactly the manifest's files,
# the licences are there, and the data-set check programs given read the
# installed data (QEL_DATA_DIR).
#   QEL_VERSION=0.1.0 QEL_PROGRAMS="qel-server" QEL_MANIFEST=tools/datagen/manifest.txt \
#     [QEL_PRESS_ESCAPE=PROGRAM] scripts/check-install.sh BUILD_DIR [DATA_CHECK_PROGRAM...]
# The ctest case install.tree fills the variables from the build.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/check-install.sh BUILD_DIR [DATA_CHECK_PROGRAM...]" >&2; exit 2; }
build=$1
shift
: "${QEL_VERSION:?}" "${QEL_PROGRAMS:?}" "${QEL_MANIFEST:?}"
read -r -a programs <<<"${QEL_PROGRAMS//;/ }"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/qel-install.XXXXXX")
server_pid=""
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT
failures=0
fail() {
  echo "check-install: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || {
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  echo "check-install: cmake --install failed" >&2
  exit 1
}
rm -f "$prefix.log"
lib="$prefix/lib/games/qel"

# Programs: a relative link in games/ to the program in the private folder.
for p in "${programs[@]}"; do
  link="$prefix/games/$p"
  [ -L "$link" ] || { fail "$link is not a symbolic link"; continue; }
  [ "$(readlink "$link")" = "../lib/games/qel/$p" ] || fail "$link points to $(readlink "$link")"
  [ -x "$lib/$p" ] || fail "$lib/$p is not an executable"
  version=$("$link" --version 2>&1) || fail "$p --version failed"
  [ "$version" = "$p $QEL_VERSION" ] || fail "$p --version printed '$version'"
done

# The game client by its link's path from another folder, as a player starts
# an installed game: its data lie beside the real program, not beside the
# link. It runs on an X server of its own (no other test's window takes the
# key) and in a HOME of its own; Escape, pressed until it ends, quits at the
# title, so status 0 without an error line means the title was reached.
if [[ " ${programs[*]} " == *" qel "* ]]; then
  if [ -z "${QEL_PRESS_ESCAPE:-}" ]; then
    fail "QEL_PRESS_ESCAPE is not set: the client's start cannot be checked"
  elif ! command -v xvfb-run >/dev/null; then
    fail "xvfb-run not found (Debian: xvfb; scripts/install-deps.sh test installs it)"
  else
    elsewhere="$prefix/elsewhere"
    mkdir -p "$elsewhere/home"
    # shellcheck disable=SC2016
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
      cd "$1" || exit 1
      # A sanitizer build: Mesa unloads its driver at exit, and the blocks it
      # leaves look like leaks from an unknown module (the leak tests cover
      # the game itself).
      HOME="$1/home" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
        ../games/qel >"$1/client.out" 2>"$1/client.err" &
      pid=$!
      for _ in $(seq 240); do
        kill -0 "$pid" 2>/dev/null || break
        "$2" 2>>"$1/press.err" || true
        sleep 0.25
      done
      if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        echo "still running after 60 s" >>"$1/client.err"
      fi
      wait "$pid"
      echo $? >"$1/client.status"
    ' check-install "$elsewhere" "$(realpath "$QEL_PRESS_ESCAPE")" || true
    status=$(cat "$elsewhere/client.status" 2>/dev/null || echo "none")
    if [ "$status" != 0 ] || grep -q "Error:" "$elsewhere/client.err"; then
      fail "the installed qel started as ../games/qel from $elsewhere did not reach its title (status $status): $(cat "$elsewhere/client.err" "$elsewhere/press.err" 2>/dev/null)"
    fi
    if compgen -G "$elsewhere/home/.qel/save*.txt" >/dev/null; then
      fail "a quit at the title wrote a save"
    fi
  fi
fi

# The relay server through its link: usage without arguments, then a session
# on a port the system picks (the port text "abc" has no digit: port 0). The
# host's client would be the program qel beside the real file, not the link.
if [[ " ${programs[*]} " == *" qel-server "* ]]; then
  usage=$("$prefix/games/qel-server" 2>&1) || fail "qel-server without arguments did not end with 0"
  [[ "$usage" == "usage: qel-server HANDLE PORT"* ]] || fail "qel-server printed no usage: '$usage'"
  errors="$prefix/server.err"
  # Made here: the background job opens it only when it gets to run, and the
  # first read below may come sooner.
  : >"$errors"
  "$prefix/games/qel-server" Mr.X abc 2>"$errors" &
  server_pid=$!
  port=""
  for _ in $(seq 500); do
    port=$(sed -n 's/^qel-server: listening on TCP port \([0-9]*\)$/\1/p' "$errors")
    [ -z "$port" ] || break
    sleep 0.01
  done
  if [ -z "$port" ]; then
    fail "qel-server printed no port: $(cat "$errors")"
  else
    if [ ! -e "$lib/qel" ]; then
      for _ in $(seq 500); do grep -q "host's client" "$errors" && break; sleep 0.01; done
      grep -qF "qel-server: couldn't start the host's client $lib/qel;" "$errors" ||
        fail "qel-server did not look for the client beside itself: $(cat "$errors")"
    fi
    # The first connection is the head client; its leaving ends the server.
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    exec 3>&-
    status=""
    for _ in $(seq 500); do
      if ! kill -0 "$server_pid" 2>/dev/null; then
        wait "$server_pid" && status=0 || status=$?
        break
      fi
      sleep 0.01
    done
    server_pid=""
    [ "$status" = 0 ] || fail "qel-server did not end with 0 after its head client left (status '$status')"
  fi
fi

# Data: exactly the manifest's files but the tests' fixtures (test/), besides
# the programs.
expected=$(awk '/^[a-z]/ && $2 !~ /^test\// { print $2 }' "$QEL_MANIFEST" | sort)
shipped=$(cd "$lib" && find . -type f | sed 's|^\./||' | sort)
for p in "${programs[@]}"; do shipped=$(grep -vx "$p" <<<"$shipped"); done
if [ "$expected" != "$shipped" ]; then
  fail "the data folder differs from the manifest:"
  diff <(echo "$expected") <(echo "$shipped") >&2 || true
fi

# Licences.
grep -q "MIT License" "$prefix/share/doc/qel/LICENSE" 2>/dev/null || fail "no project licence in share/doc/qel"
grep -q "IPA" "$lib/font-copyright.txt" 2>/dev/null || fail "no font licence beside font.ttf"

# The data-set checks, reading the installed folder (the game has no terrain
# file of its own yet: only fixtures have one).
for check in "$@"; do
  QEL_DATA_DIR="$lib" "$check" --gtest_filter='DataSet*:-DataSetFiles.TerrainFilesHoldTheirMeshTriangles' --gtest_brief=1 ||
    fail "$(basename "$check") failed on the installed data"
done

if [ "$failures" -ne 0 ]; then
  echo "check-install: $failures failures" >&2
  exit 1
fi
echo "check-install: the installed tree in $prefix works"
