#!/usr/bin/env bash
# Runs the command lines README.md and the pages of docs/ show (their lines
# indented by four spaces), in the table's order, from the top of the source
# tree, and fails when one no longer works or when the pages and the table
# below disagree. A ctest case (readme) runs it, so a README or a page that
# drifts from the system fails the tests.
#   scripts/check-readme.sh [SOURCE_DIR]
# Each command shown is listed once in CHECKS as "command|check|note":
#   run       ends with status 0
#   status N  ends with status N
#   serve     a relay server started without a display: prints its port, and
#             ends with 1 saying so once the host's game it starts has ended
#             for want of a window (in a network namespace of its own where the
#             system allows, so the port never meets another run's)
#   skip      not run here; the note says why (a person, another machine, or
#             this check's own caller)
# A new program or command in the README or docs/ gets its line here.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

CHECKS=(
  './test.sh|skip|runs this check itself'
  './test.sh -L game|skip|a part of the run that runs this check'
  'scripts/fresh-check.sh|skip|for maintainers: needs root, downloads packages and builds everything in a new root'
  './run.sh|skip|starts the game in a window for a person to play'
  'scripts/install-deps.sh --list run|run|'
  'scripts/install-deps.sh run build|run|'
  'cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF|run|'
  'cmake --build build/package|run|'
  'DESTDIR="$PWD/build/staging" cmake --install build/package --prefix /usr|run|'
  'build/staging/usr/games/qel-server --version|run|'
  'cmake --preset release|run|'
  'cmake --build --preset release|run|'
  'scripts/fuzz.sh text_tree 10|run|'
  'scripts/windows-package.sh|run|'
  'build/release/bin/qel-server "Mr.X" 30000|serve|'
)

pages=(README.md docs/*.md)
mapfile -t shown < <(sed -n 's/^    \([^ ].*\)$/\1/p' "${pages[@]}")
declare -A known=()
for entry in "${CHECKS[@]}"; do known["${entry%%|*}"]=1; done

status=0
for line in "${shown[@]}"; do
  [[ -v known["$line"] ]] && continue
  where=$(grep -lxF -- "    $line" "${pages[@]}" | paste -sd ' ')
  echo "check-readme: $where shows '$line', which scripts/check-readme.sh does not list" >&2
  status=1
done
declare -A seen=()
for line in "${shown[@]}"; do seen["$line"]=1; done
for entry in "${CHECKS[@]}"; do
  line=${entry%%|*}
  [[ -v seen["$line"] ]] && continue
  echo "check-readme: scripts/check-readme.sh lists '$line', which neither README.md nor docs/ shows" >&2
  status=1
done
[ $status -eq 0 ] || exit 1

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Starts the server command line without a display and reads the port it
# prints. The host's game it starts cannot open its window then, so it ends
# before it would connect, and nobody else connects: the server must end
# with 1 and its line saying so. (A head client that connects and leaves is
# check-install.sh's, with a host's client that stays.)
serve() {
  local errors port="" pid code="" output running
  errors=$(mktemp)
  env -u DISPLAY -u WAYLAND_DISPLAY bash -c "exec $1" >/dev/null 2>"$errors" &
  pid=$!
  for _ in $(seq 6000); do
    kill -0 "$pid" 2>/dev/null && running=1 || running=0
    [ "$running" = 1 ] || break
    sleep 0.01
  done
  [ "$running" = 0 ] || kill "$pid" 2>/dev/null || true
  wait "$pid" && code=0 || code=$?
  output=$(cat "$errors")
  printf '%s\n' "$output"
  rm -f "$errors"
  port=$(sed -n 's/^qel-server: listening on TCP port \([0-9]*\)$/\1/p' <<<"$output")
  [ -n "$port" ] && [ "$code" = 1 ] &&
    grep -q "^qel-server: session ended: the host's client ended before it connected$" <<<"$output"
}
export -f serve

for entry in "${CHECKS[@]}"; do
  IFS='|' read -r line check note <<<"$entry"
  case "$check" in
    skip)
      echo "check-readme: skipped  $line  ($note)"
      continue
      ;;
    run) expected=0 ;;
    status\ *) expected=${check#status } ;;
    serve) expected=0 ;;
    *)
      echo "check-readme: unknown check '$check' for '$line'" >&2
      exit 1
      ;;
  esac
  code=0
  if [ "$check" = serve ]; then
    if unshare --net true 2>/dev/null && command -v ip >/dev/null; then
      unshare --net bash -c 'ip link set lo up && serve "$0"' "$line" >"$log" 2>&1 || code=$?
    else
      serve "$line" >"$log" 2>&1 || code=$?
    fi
  else
    bash -c "$line" >"$log" 2>&1 </dev/null || code=$?
  fi
  if [ "$code" != "$expected" ]; then
    echo "check-readme: FAILED   $line  (status $code, expected $expected); its output ends:" >&2
    tail -n 20 "$log" >&2
    status=1
  else
    echo "check-readme: ok       $line"
  fi
done
exit $status
