#!/usr/bin/env bash
# A Windows client and a Linux client meet on the first floor through the
# Linux relay server and fight there. The relay server of the Linux build
# starts the scripted client of the Linux build (bot.cpp) beside itself as
# its host's "qel"; the same scripted client built for Windows joins under
# Wine on loopback as the guest "ゲスト" (a Japanese handle name, which Wine
# hands over in the UTF-16 command line). Both play a new game down to the
# first floor and see each other there (the other player's avatar and name
# tag); the guest strikes the host's enemies until one falls, on both sides;
# the guest leaves, the host shows the notice and quits, and the server ends.
# Both sides' floors are saved for review in the Windows build folder as
# online_windows_<host|guest>_<scene>.png, beside the reports
# (online_windows/). Every wait is bounded; a failed or stuck run says what
# is missing and shows both reports and both error outputs.
# Arguments: the Windows program folder, the Windows build folder, the Linux
# build folder (its relay server and scripted client).
set -euo pipefail
programs=$1 build=$2 linux=$3
if [ -z "$linux" ]; then
  echo "twoclients_windows.sh: no Linux build named (QEL_HOST_BUILD of the Windows build)" >&2
  exit 1
fi
source_dir=$(cd "$(dirname "$0")/../../../.." && pwd)
linux_server="$linux/bin/qel-server"
linux_bot="$linux/tests/qel/scenes/online/qel_online_bot"
windows_bot="$programs/qel_online_bot.exe"
for program in "$linux_server" "$linux_bot" "$windows_bot"; do
  if [ ! -f "$program" ]; then
    echo "twoclients_windows.sh: $program is missing (the Linux debug build and the Windows build make it)" >&2
    exit 1
  fi
done

HOST=Host GUEST=ゲスト
# Bounds of the phases; the clients bound themselves too (bot.cpp: the
# guest quits after 420 s, the host after 660 s).
HOST_CONNECT_S=120 GUEST_RUN_S=450 HOST_END_S=60 SERVER_END_S=30

work="$build/online_windows"
rm -rf "$work"
mkdir -p "$work/server" "$work/host-home"
cp "$linux_server" "$work/server/qel-server"
cp "$linux_bot" "$work/server/qel"
# The guest's own copy of the program folder (hard links: it costs nothing),
# so its settings in .qel beside it are its own.
cp -al "$programs" "$work/guest"
rm -rf "$work/guest/.qel"
host_report="$work/host_report.txt" guest_report="$work/guest_report.txt"
linux_shots="$linux/tests/qel/scenes/online"
shots=(host_f1 host_notice guest_f1 guest_fall)
for shot in "${shots[@]}"; do
  rm -f "$build/online_windows_$shot.png" "$linux_shots/online_windows_$shot.png"
done

# The Linux client is a sanitizer build: as ./test.sh runs it.
export ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$source_dir/scripts/lsan.supp:print_suppressions=0}"

server_pid="" guest_pid=""
alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }
# The value of the first line of the key $2 in the report $1.
value() {
  local line
  line=$(grep -m 1 "^$2 " "$1" 2>/dev/null) || return 0
  echo "${line#* }"
}
end_all() {
  local host_pid pid
  host_pid=$(value "$host_report" pid)
  if [ -n "$host_pid" ] && ! grep -q '^exit ' "$host_report"; then kill -9 "$host_pid" 2>/dev/null || true; fi
  if alive "$guest_pid"; then kill -9 "$guest_pid" 2>/dev/null || true; fi
  if alive "$server_pid"; then kill -9 "$server_pid" 2>/dev/null || true; fi
  # And whatever those started in the run's folders (Wine's debugger, started
  # in the guest's folder when a Wine program crashes, waits there for good).
  for pid in $(ls /proc | grep -x '[0-9]*'); do
    case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in
      "$work"/*) kill -9 "$pid" 2>/dev/null || true ;;
    esac
  done
}
trap end_all EXIT
show() {
  echo "--- host's report"; cat "$host_report" 2>/dev/null || true
  echo "--- guest's report"; cat "$guest_report" 2>/dev/null || true
  echo "--- server's (and host's) errors"; cat "$work/server-stderr.txt" 2>/dev/null || true
  echo "--- guest's errors"; cat "$work/guest-stderr.txt" 2>/dev/null || true
}
# What went wrong comes last too, where a long log is read first.
fail() {
  echo "twoclients_windows.sh: $*" >&2
  show >&2
  echo "twoclients_windows.sh: $*" >&2
  exit 1
}
# Where each thread of the stuck process $1 stands, when gdb is at hand.
host_stacks() {
  if [ -n "$1" ] && alive "$1" && command -v gdb >/dev/null; then
    echo "--- where the host's threads stand"
    timeout 120 gdb -p "$1" -batch -ex "thread apply all bt" 2>&1 | grep -E '^(Thread|#)' || true
  fi
}
# Waits up to $3 seconds until the report $1 holds a line of the key $2.
wait_for() {
  local deadline=$((SECONDS + $3))
  until grep -q "^$2 " "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
# Waits up to $2 seconds for the child $1 to end; its exit code in $ended.
wait_end() {
  local deadline=$((SECONDS + $2))
  while alive "$1"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
  ended=0
  wait "$1" || ended=$?
}

started=$SECONDS
# The server and its host's client. A port free when picked may be taken
# before the server binds it: the server then ends at once saying so, and
# starts again on another.
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 20000))
  rm -f "$host_report"
  (cd "$work/server" && HOME="$work/host-home" QEL_BOT_REPORT="$host_report" \
    QEL_BOT_GUEST="$GUEST" QEL_BOT_RUN=windows \
    exec ./qel-server "$HOST" "$port" >"$work/server-stdout.txt" 2>"$work/server-stderr.txt") &
  server_pid=$!
  deadline=$((SECONDS + HOST_CONNECT_S))
  until grep -q '^online ' "$host_report" 2>/dev/null || ! alive "$server_pid" ||
    [ $SECONDS -ge $deadline ]; do
    sleep 0.2
  done
  grep -q "couldn't bind port" "$work/server-stderr.txt" || break
  wait "$server_pid" || true
done
[ "$(value "$host_report" online)" = "host connected" ] ||
  fail "the host's client did not connect to the relay server within $HOST_CONNECT_S s"

# The Windows guest under Wine, in a UTF-8 locale (Wine reads the command
# line's bytes in the locale's character set), writing its report by the
# report's Windows name.
windows_report="Z:${guest_report//\//\\}"
(cd "$work/guest" && LC_ALL=C.UTF-8 QEL_BOT_REPORT="$windows_report" QEL_BOT_RUN=windows \
  exec wine ./qel_online_bot.exe "$GUEST" "$port" localhost \
  >"$work/guest-stdout.txt" 2>"$work/guest-stderr.txt") &
guest_pid=$!
wait_end "$guest_pid" "$GUEST_RUN_S" || fail "the guest's run did not end within $GUEST_RUN_S s"
guest_exit=$ended
# Wine's server can end a program's process with SIGKILL while it exits (seen
# on a loaded machine: status 137 after the program's report said it had
# returned 0): the program's own last line says how it ended.
if [ "$guest_exit" = 137 ] && grep -qx 'exit 0' "$guest_report"; then
  echo "twoclients_windows.sh: the guest returned 0 (its report says so); Wine then ended its process with SIGKILL"
  guest_exit=0
fi
if ! wait_for "$host_report" exit "$HOST_END_S"; then
  host_stacks "$(value "$host_report" pid)" >&2
  fail "the host's run did not end after the guest left"
fi
wait_end "$server_pid" "$SERVER_END_S" || fail "the relay server still runs after its host left"
server_exit=$ended
echo "twoclients_windows.sh: the run took $((SECONDS - started)) s"

# The screens of the Linux side join the Windows side's.
for shot in host_f1 host_notice; do
  if [ -f "$linux_shots/online_windows_$shot.png" ]; then
    mv "$linux_shots/online_windows_$shot.png" "$build/"
  fi
done

problems=()
expect() {  # what went wrong, then the check
  local what=$1
  shift
  "$@" || problems+=("$what")
}
has() { grep -qxF -- "$2" "$1"; }
scenes() { { grep '^scene ' "$1" || true; } | { grep -vx 'scene title' || true; } | tr '\n' ' '; }
damaged() { grep -q "^damaged $2 " "$1"; }

expect "the guest (under Wine) ended with code $guest_exit" [ "$guest_exit" = 0 ]
# A crash on the way out leaves the exit code as it was: Wine says so.
expect "a Wine program of the guest crashed: $(grep -m 1 '^wine: Unhandled' "$work/guest-stderr.txt")" \
  [ -z "$(grep -m 1 '^wine: Unhandled' "$work/guest-stderr.txt")" ]
expect "the relay server ended with code $server_exit" [ "$server_exit" = 0 ]
# Both online, down to the first floor (the opening movie may come between
# the title and the camp).
for side in host guest; do
  report="$work/${side}_report.txt"
  expect "the $side's window is not the online one" has "$report" "title QEL(Online)"
  expect "the $side did not go the camp, then the first floor: $(scenes "$report")" \
    [ "$(scenes "$report")" = "scene base scene f1 " ]
  expect "the $side saw no other player on the floor" grep -q '^avatar ' "$report"
  expect "the $side's run did not end well" has "$report" "exit 0"
done
expect "the guest did not connect" has "$guest_report" "online guest connected"
# Each sees the other's name tag; the guest is told whom it joined.
expect "the guest saw no name tag $HOST" has "$guest_report" "nametag $HOST"
expect "the host saw no name tag $GUEST" has "$host_report" "nametag $GUEST"
expect "the guest was not told whom it joined" has "$guest_report" "notice ($HOST)と合流したよ"
# The fight: the guest sees the host's enemies, its hits land on the host
# (the guest's avatar the striker), an enemy falls on both sides and leaves
# the guest's floor.
expect "the guest saw no enemy of the host's" grep -q '^mirror ' "$guest_report"
expect "the guest saw no hit land" grep -q '^hit ' "$guest_report"
expect "no enemy of the host lost life to the guest's avatar" grep -q '^damaged .* avatar$' "$host_report"
settled=$(value "$guest_report" settled)
if [ -z "$settled" ]; then
  problems+=("the guest's enemy did not fall and leave its floor")
else
  read -r enemy life _ maximum <<<"$settled"
  expect "the guest's mirror does not show the host's loss ($settled)" [ "$life" -lt "$maximum" ]
  expect "the host's enemy $enemy lost no life" damaged "$host_report" "$enemy"
  expect "the host did not see its enemy $enemy fall" has "$host_report" "fell $enemy"
  expect "the guest did not see the enemy $enemy fall" has "$guest_report" "fell $enemy"
  expect "the enemy $enemy did not leave the guest's floor" has "$guest_report" "gone $enemy"
fi
# The guest left: the host says so and quits.
expect "the guest did not leave after the fall" has "$guest_report" "quit felled the host's enemy"
expect "the host did not show that the guest left" has "$host_report" "notice ($GUEST)がゲームをやめたよ"
expect "the host did not quit after the guest left" has "$host_report" "quit the guest has left"
for shot in "${shots[@]}"; do
  expect "online_windows_$shot.png was not saved" [ -f "$build/online_windows_$shot.png" ]
done

if [ ${#problems[@]} -gt 0 ]; then
  printf 'twoclients_windows.sh: %s\n' "${problems[@]}" >&2
  show >&2
  printf 'twoclients_windows.sh: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "twoclients_windows.sh: the Windows guest and the Linux host met on the first floor," \
  "the enemy $enemy fell on both sides, and the guest left"
