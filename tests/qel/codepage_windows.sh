#!/usr/bin/env bash
# Runs a Windows test program under Wine with the ANSI code page 932
# (Japanese: the locale ja_JP.UTF-8, compiled once into the build folder when
# the system has not got it), as a Japanese Windows would start it. Wine
# takes its code page from the Unix locale of the program it starts; the
# test program checks the one it got (QEL_EXPECT_CODEPAGE) and names its
# screenshots after it (QEL_SHOT_TAG).
# Arguments: the build folder, the test program, its arguments.
set -euo pipefail
build=$1
shift
locale=ja_JP.UTF-8
export WINEPREFIX="$build/wineprefix"
if ! LC_ALL=$locale locale charmap 2>/dev/null | grep -qx UTF-8; then
  export LOCPATH="$build/locales"
  if [ ! -d "$LOCPATH/$locale" ]; then
    mkdir -p "$LOCPATH"
    localedef -i "${locale%%.*}" -f UTF-8 "$LOCPATH/$locale.new" ||
      { echo "codepage_windows.sh: cannot compile the locale $locale" >&2; exit 1; }
    mv "$LOCPATH/$locale.new" "$LOCPATH/$locale"
  fi
fi
# Wine rewrites the dialog font's substitutes for the new code page; the
# check's Japanese dialog font goes back once the run has ended.
if [ -f "$WINEPREFIX/japanese-font.reg" ]; then
  trap 'LC_ALL=C.UTF-8 wine regedit /S "$WINEPREFIX/japanese-font.reg" >/dev/null 2>&1' EXIT
fi
export LC_ALL=$locale QEL_EXPECT_CODEPAGE=932 QEL_SHOT_TAG=932
cd "$build"
wine "$@"
