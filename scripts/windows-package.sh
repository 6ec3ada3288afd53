#!/usr/bin/env bash
# Lays out the Windows folder of the game, ready to zip:
#   scripts/windows-package.sh [FOLDER]        default build/qel-windows
# FOLDER then holds qel.exe, qel-server.exe, launcher.exe, the libraries'
# DLLs, the data folder (with the font and its licence), LICENSE.txt, the
# players' README.txt and the libraries' licences in licenses/, taken from
# the Windows build (scripts/windows-build.sh), which is built first when
# needed. The programs and DLLs are stripped; build/windows keeps them whole.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/qel-windows}"
./scripts/windows-build.sh
rm -rf "$out"
cmake --install build/windows --prefix "$out" --strip >/dev/null
echo "windows-package: $out ($(du -sh "$out" | cut -f1))"
