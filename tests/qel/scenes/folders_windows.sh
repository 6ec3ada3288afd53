#!/usr/bin/env bash
# Runs the Windows playthrough and the wide-name test from a copy of the
# program folder named "C:\Program Files\Café ゲーム フォルダ" (Latin-1 and
# Japanese characters and blanks), started in "C:\作業 Café" (another working
# folder of such a name), under Wine with the ANSI code page of the mode:
#   1252       Western; the prefix of scripts/windows-check.sh
#   932        Japanese; a prefix of its own, made once
#   read-only  1252, from a copy the run cannot write (a read-only bind
#              mount when run as root, else a folder without write permission)
# Arguments: the mode, the program folder, the build folder.
set -euo pipefail
mode=$1 programs=$2 build=$3
case "$mode" in
  1252|read-only) codepage=1252 oem=850 prefix="$build/wineprefix" ;;
  932) codepage=932 oem=932 prefix="$build/wineprefix-932" ;;
  *) echo "folders_windows.sh: unknown mode $mode" >&2; exit 2 ;;
esac
export WINEPREFIX="$prefix"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
# The code page is read from the registry when a program starts.
if ! grep -q "^\"ACP\"=\"$codepage\"" "$WINEPREFIX/system.reg"; then
  key='HKLM\System\CurrentControlSet\Control\Nls\CodePage'
  wine reg add "$key" /v ACP /t REG_SZ /d "$codepage" /f >/dev/null
  wine reg add "$key" /v OEMCP /t REG_SZ /d "$oem" /f >/dev/null
  wineserver -w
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
  exec wine "$folder/test_playthrough_windows.exe"
fi
export QEL_EXPECT_READ_ONLY=1
if [ "$(id -u)" = 0 ]; then
  exec unshare -m bash -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" &&
    exec wine "$1/test_playthrough_windows.exe"' read-only "$folder"
fi
# Its folders only: the files are the build's own (hard links).
trap 'find "$folder" -type d -exec chmod u+w {} +' EXIT
find "$folder" -type d -exec chmod a-w {} +
wine "$folder/test_playthrough_windows.exe"
