#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the tree a games package
# would ship: every program answers --version through its link in games/, the
# game client started by its link's path from another folder reaches its
# title (on an X server of its own; QEL_PRESS_ESCAPE names the program that
# presses Escape there), the relay server finds its folder through the link,
# ends failing when the host's client it starts refuses its port and serves a
# head client that connects and leaves, the data folder holds exactly the
# manifest's files, the licences are there, and the data-set check programs
# given read the installed data (QEL_DATA_DIR).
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
# down each way it can go, each made certain rather than left to the time a
# program takes to start. The port text "abc" has no digit: the server
# listens on a port the system picks (0) and starts the host's client, the
# program qel beside the real file (not beside the link), with the same
# arguments and the address 127.0.0.1.
#  - The installed game refuses "abc" as its port, which it reads before it
#    would connect: nobody came, so the server ends with 1 and says so (this
#    check never connects). Without an installed game nothing starts: the
#    server says so and serves whoever connects.
#  - A stand-in for the game, put in its place in this prefix alone, notes
#    its arguments and plays on until the server has ended: the first
#    connection, this check's, is the head, and its leaving ends the server
#    with 0.
if [[ " ${programs[*]} " == *" qel-server "* ]]; then
  usage=$("$prefix/games/qel-server" 2>&1) || fail "qel-server without arguments did not end with 0"
  [[ "$usage" == "usage: qel-server HANDLE PORT"* ]] || fail "qel-server printed no usage: '$usage'"
  server_runs=0
  # Starts the server through its link with these arguments, in a HOME of
  # its own, its errors in $errors.
  start_server() {
    server_runs=$((server_runs + 1))
    errors="$prefix/server-$server_runs.err"
    # Made here: the background job opens it only when it gets to run, and
    # the first read below may come sooner.
    : >"$errors"
    mkdir -p "$prefix/server-home"
    HOME="$prefix/server-home" "$prefix/games/qel-server" "$@" 2>"$errors" &
    server_pid=$!
  }
  # The port the server says it listens on; nothing when it ended without
  # saying it (read after each look at the server, so that a server that
  # said it and then ended is read whole).
  server_port() {
    local port="" running
    for _ in $(seq 3000); do
      kill -0 "$server_pid" 2>/dev/null && running=1 || running=0
      port=$(sed -n 's/^qel-server: listening on TCP port \([0-9]*\)$/\1/p' "$errors")
      [ -z "$port" ] || break
      [ "$running" = 1 ] || break
      sleep 0.01
    done
    echo "$port"
  }
  # Sets $status to the server's exit status once it has ended ("running"
  # when it still runs a minute later: it is ended then). Not in a
  # subshell: only this shell can wait for the server.
  server_end() {
    status=running
    for _ in $(seq 6000); do
      if ! kill -0 "$server_pid" 2>/dev/null; then
        wait "$server_pid" && status=0 || status=$?
        break
      fi
      sleep 0.01
    done
    [ "$status" != running ] || kill "$server_pid" 2>/dev/null || true
    server_pid=""
  }
  # Connects to the port as a client and leaves.
  visit() {
    exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
    exec 3>&-
  }

  start_server Mr.X abc
  port=$(server_port)
  [ -n "$port" ] || fail "qel-server printed no port: $(cat "$errors")"
  if [ -e "$lib/qel" ]; then
    server_end
    [ "$status" = 1 ] ||
      fail "qel-server did not end with 1 when its host's client refused the port (status $status): $(cat "$errors")"
    grep -qxF 'Error: the port "abc" is not a number' "$errors" ||
      fail "the installed qel did not refuse the port text abc: $(cat "$errors")"
    grep -qxF "qel-server: session ended: the host's client ended before it connected" "$errors" ||
      fail "qel-server did not say that its host's client ended before it connected: $(cat "$errors")"
  else
    grep -qxF "qel-server: couldn't start the host's client $lib/qel; serving whoever connects" "$errors" ||
      fail "qel-server did not look for the client beside itself: $(cat "$errors")"
    [ -z "$port" ] || visit "$port" || fail "no connection to qel-server on port $port"
    server_end
    [ "$status" = 0 ] ||
      fail "qel-server with no host's client did not end with 0 after its head client left (status $status): $(cat "$errors")"
  fi

  [ ! -e "$lib/qel" ] || mv "$lib/qel" "$prefix/qel.installed"
  cat >"$lib/qel" <<STAND_IN
#!/usr/bin/env bash
printf '%s\n' "\$0" "\$@" >"$prefix/host.args.partial"
mv "$prefix/host.args.partial" "$prefix/host.args"
for _ in \$(seq 6000); do kill -0 "\$PPID" 2>/dev/null || break; sleep 0.01; done
touch "$prefix/host.ended"
STAND_IN
  chmod +x "$lib/qel"
  start_server Mr.X abc
  for _ in $(seq 3000); do [ ! -e "$prefix/host.args" ] || break; sleep 0.01; done
  started=$(cat "$prefix/host.args" 2>/dev/null || true)
  [ "$started" = "$(printf '%s\n' "$lib/qel" Mr.X abc 127.0.0.1)" ] ||
    fail "qel-server did not start the client beside itself as the host ('$started'): $(cat "$errors")"
  port=$(server_port)
  # The first connection is the head client; its leaving ends the server.
  if [ -z "$port" ]; then
    fail "qel-server printed no port: $(cat "$errors")"
  elif ! visit "$port"; then
    fail "no connection to qel-server on port $port: $(cat "$errors")"
  fi
  server_end
  [ "$status" = 0 ] ||
    fail "qel-server did not end with 0 after its head client left (status $status): $(cat "$errors")"
  grep -qxF "qel-server: session ended: the host's client left" "$errors" ||
    fail "qel-server did not say that its head client left: $(cat "$errors")"
  # The stand-in is gone before the installed game is put back.
  for _ in $(seq 6000); do [ ! -e "$prefix/host.ended" ] || break; sleep 0.01; done
  [ -e "$prefix/host.ended" ] || fail "the stand-in host's client did not end after the server"
  rm -f "$lib/qel"
  [ ! -e "$prefix/qel.installed" ] || mv "$prefix/qel.installed" "$lib/qel"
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
