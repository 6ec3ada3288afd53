#!/usr/bin/env bash
# Runs the Windows playthrough and the wide-name test from a copy of the
# program folder named "C:\Program Files\Café ゲーム フォルダ" (Latin-1 and
# Japanese characters and blanks), started in "C:\作業 Café" (another working
# folder of such a name), under Wine with the ANSI code page of the mode:
#   1252       Western (the locale C.UTF-8)
#   932        Japanese (ja_JP.UTF-8, compiled once into the build folder
#              when the system has not got it)
#   read-only  1252, from a copy the run cannot write (a read-only bind
#              mount when run as root, else a folder without write permission)
# Wine takes its ANSI code page from the Unix locale of the program it starts
# (LC_ALL); its registry's Nls\CodePage values only report that choice. The
# test programs check the code page they got.
# Arguments: the mode, the program folder, the build folder.
set -euo pipefail
# A step that fails says which: Wine, quiet here (WINEDEBUG=-all), may end
# a program that never started with nothing but its status.
trap 'echo "folders_windows.sh: line $LINENO: $BASH_COMMAND ended with status $?" >&2' ERR
mode=$1 programs=$2 build=$3
case "$mode" in
  1252|read-only) codepage=1252 locale=C.UTF-8 ;;
  932) codepage=932 locale=ja_JP.UTF-8 ;;
  *) echo "folders_windows.sh: unknown mode $mode" >&2; exit 2 ;;
esac
export WINEPREFIX="$build/wineprefix"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
if [ "$locale" != C.UTF-8 ] && ! LC_ALL=$locale locale charmap 2>/dev/null | grep -qx UTF-8; then
  export LOCPATH="$build/locales"
  if [ ! -d "$LOCPATH/$locale" ]; then
    mkdir -p "$LOCPATH"
    # From the locale sources of Debian's "locales" package.
    localedef -i "${locale%%.*}" -f UTF-8 "$LOCPATH/$locale.new" ||
      { echo "folders_windows.sh: cannot compile the locale $locale" >&2; exit 1; }
    mv "$LOCPATH/$locale.new" "$LOCPATH/$locale"
  fi
fi
export LC_ALL=$locale
# Wine rewrites the dialog font's substitutes for the new code page; the
# check's Japanese dialog font goes back once the run has ended.
if [ "$mode" = 932 ] && [ -f "$WINEPREFIX/japanese-font.reg" ]; then
  trap 'LC_ALL=C.UTF-8 wine regedit /S "$WINEPREFIX/japanese-font.reg" >/dev/null 2>&1' EXIT
fi

folder="$WINEPREFIX/drive_c/Program Files/Café ゲーム フォルダ"
start="$WINEPREFIX/drive_c/作業 Café"
[ -d "$folder" ] && find "$folder" -type d -exec chmod u+w {} +
rm -rf "$folder" "$start"
mkdir -p "$folder" "$start"
# Hard links: the copy costs nothing, and the game replaces files rather than
# writing into them.
cp -al "$programs"/. "$folder"/
cp -l "$build/test_wide_names_windows.exe" "$folder"/
rm -rf "$folder/.qel"
export QEL_START_FOLDER='C:\作業 Café'
export QEL_EXPECT_CODEPAGE=$codepage
export QEL_SHOT_TAG=$mode
cd "$start"
if [ "$mode" != read-only ]; then
  wine "$folder/test_wide_names_windows.exe"
  wine "$folder/test_playthrough_windows.exe"
  exit
fi
export QEL_EXPECT_READ_ONLY=1
if [ "$(id -u)" = 0 ]; then
  # Wine opens files in its server: the prefix's server must see the
  # read-only view, so it starts inside it once the last one has ended (no
  # other Wine program runs meanwhile: the test runs alone), and it has ended
  # before the view goes.
  wineserver -w
  exec unshare -m bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 1
    wine "$1/test_playthrough_windows.exe"
    status=$?
    wineserver -w
    exit $status' read-only "$folder"
fi
# Its folders only: the files are the build's own (hard links).
trap 'find "$folder" -type d -exec chmod u+w {} +' EXIT
find "$folder" -type d -exec chmod a-w {} +
wine "$folder/test_playthrough_windows.exe"
