#!/usr/bin/env bash
# Installs the Debian 12 packages QEL needs, in three groups:
#   run    what the installed programs load, linked or by name at run time
#   build  compilers, headers and what the data generator copies (the font)
#   test   test, benchmark and fuzzing tools, and what the tests load by name
#   scripts/install-deps.sh              installs every group (test.sh calls this)
#   scripts/install-deps.sh run build    installs only the groups named (run.sh calls this)
#   scripts/install-deps.sh --list run   prints a group's packages, one a line
# Idempotent: apt-get update runs only when a package is missing.
set -euo pipefail

# The client loads GLFW ("libglfw.so.3") and GLU ("libGLU.so.1") by name;
# libGL loads Mesa's drivers (swrast_dri.so and the others) by name.
RUN=(
  libglfw3 libglu1-mesa libgl1 libglx-mesa0 libgl1-mesa-dri
  libopenal1 libvorbisfile3 libvorbis0a libogg0
  libpng16-16 zlib1g libfreetype6 libbullet3.24
  libgtk-3-0
)
BUILD=(
  build-essential cmake ninja-build ccache pkg-config
  libbullet-dev libglfw3-dev libgl1-mesa-dev libglu1-mesa-dev
  libpng-dev zlib1g-dev libfreetype-dev
  libopenal-dev libvorbis-dev libogg-dev
  fonts-ipafont-gothic
  libgtk-3-dev
)
# The input tests load libX11 and libXtst by name; the font tests read a
# DejaVu face; clang and its runtime build the fuzz targets; the online tests
# make two network hosts with iproute2's ip; gdb shows where a stuck online
# run's host stands; libc6-dbg names the C library's functions in the leak
# check's reports, which its suppressions (scripts/lsan.supp) match.
TEST=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth libx11-6 libxtst6
  fonts-dejavu-extra
  git
  iproute2
  gdb
  libc6-dbg
  # the Windows build (scripts/windows-deps.sh, windows-check.sh, windows-package.sh):
  # cross-compiler, zlib for mingw-w64, apt-get source's unpacker, Wine, and
  # the locale sources for its Japanese code page run
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev dpkg-dev debian-archive-keyring
  wine wine64 locales
)

group() {
  case "$1" in
    run) echo "${RUN[@]}" ;;
    build) echo "${BUILD[@]}" ;;
    test) echo "${TEST[@]}" ;;
    *)
      echo "install-deps: unknown group '$1' (groups: run, build, test)" >&2
      exit 2
      ;;
  esac
}

if [ "${1:-}" = "--list" ]; then
  [ $# -eq 2 ] || { echo "usage: scripts/install-deps.sh --list run|build|test" >&2; exit 2; }
  group "$2" | tr ' ' '\n'
  exit 0
fi

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(run build test)
PACKAGES=()
for g in "${groups[@]}"; do
  group "$g" >/dev/null || exit 2
  read -r -a members <<<"$(group "$g")"
  PACKAGES+=("${members[@]}")
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "install-deps: missing packages (${missing[*]}) and not root; install them and retry" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
