#!/usr/bin/env bash
# Installs the Debian packages QEL needs to build, run and test.
# Idempotent: apt-get update runs only when a package is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libbullet-dev
  libglfw3 libglfw3-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libpng-dev zlib1g-dev libfreetype-dev
  libopenal-dev libopenal1 libvorbis-dev
  fonts-ipafont-gothic
  fonts-dejavu-extra
  xvfb xauth
  # the launcher's dialog
  libgtk-3-dev
  # the Windows build (scripts/windows-check.sh): cross-compiler and Wine
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64
)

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
