#!/usr/bin/env bash
# Builds the Windows programs and their tests (scripts/windows-build.sh) and
# runs the tests under Wine on an X server of its own (Mesa through Wine's
# opengl32, OpenAL Soft's null output). Wine keeps its own prefix in the
# build folder, so the check never touches a user's ~/.wine. Extra arguments
# go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows

# The build's own lines go to a log, so that what the tests print comes
# first; a failed build shows the log's end.
log=build/windows-build.log
mkdir -p build
echo "windows-check.sh: building the Windows programs and tests (log: $log)"
if ! ./scripts/windows-build.sh >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "windows-check.sh: the Windows build failed (whole log: $log)" >&2
  exit 1
fi

export WINEPREFIX="$PWD/$build/wineprefix"
# Quiet Wine: its fixme notes are not the project's; no desktop integration,
# no Gecko or Mono installer prompts on the first start of the prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export ALSOFT_DRIVERS=null
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
# A program that crashes ends with its code instead of waiting in Wine's
# crash dialog for a click nobody gives.
if ! grep -q '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
fi
# A Japanese font for the dialogs, as on a Japanese Windows: IPA Gothic (the
# game's font, fonts-ipafont-gothic) in the prefix stands for "MS Shell Dlg".
# Wine sets these substitutes anew whenever a program starts under another
# ANSI code page than the one before (the Japanese run of
# tests/qel/scenes/folders_windows.sh puts them back afterwards).
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -f "$fonts/ipag.ttf" ]; then
  mkdir -p "$fonts"
  cp /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf "$fonts/"
fi
if ! grep -q '^"MS Shell Dlg"="IPAGothic"' "$WINEPREFIX/system.reg"; then
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]' \
    '"MS Shell Dlg"="IPAGothic"' '"MS Shell Dlg 2"="IPAGothic"' >"$WINEPREFIX/japanese-font.reg"
  wine regedit /S "$WINEPREFIX/japanese-font.reg" >/dev/null 2>&1
fi
# The consoles too (the relay server's shows handle names as typed).
if ! grep -q '"FaceName"="IPAGothic"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Console' /v FaceName /t REG_SZ /d IPAGothic /f >/dev/null 2>&1
fi
cd "$build"
# Windows and dialogs are drawn through Wine's X11 driver, on an X server of
# the check's own: its tests move the pointer, which must not meet the
# input tests of a Linux run on the caller's display.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --output-on-failure --no-tests=error "$@"
