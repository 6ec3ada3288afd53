#!/usr/bin/env bash
# Runs the launcher dialog's drawing test under Wine as on a Windows that has
# no Japanese font, under a Western code page: a Wine prefix of its own
# (never the check's, which holds IPA Gothic as the dialog font), with the
# locale C.UTF-8 (ANSI code page 1252), and fontconfig shown no font of this
# machine but DejaVu Sans (Latin, Greek and Cyrillic, no Japanese), so that
# Wine has only that one. The dialog must find the game's font beside the
# programs. The screenshot is
# launcher_dialog_western.png in the build folder.
# Argument: the build folder (it holds the test program and its DLLs).
set -euo pipefail
build=$1
export WINEPREFIX="$build/wineprefix-western"
export LC_ALL=C.UTF-8
export FONTCONFIG_FILE="$build/western-fonts.conf"
fonts="$build/western-fonts"
mkdir -p "$fonts"
for face in DejaVuSans DejaVuSans-Bold; do
  ln -sf "/usr/share/fonts/truetype/dejavu/$face.ttf" "$fonts/$face.ttf"
done
printf '%s\n' '<?xml version="1.0"?>' '<!DOCTYPE fontconfig SYSTEM "fonts.dtd">' \
  '<fontconfig><dir>'"$fonts"'</dir>' \
  '<cachedir>'"$build"'/western-fonts-cache</cachedir></fontconfig>' >"$FONTCONFIG_FILE"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
if ! grep -q '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
fi
# Nothing Japanese may have come into the prefix's fonts.
if ls "$WINEPREFIX/drive_c/windows/Fonts" 2>/dev/null | grep -qi 'ipa\|gothic\|meiryo\|msgothic\|yugoth'; then
  echo "western_windows.sh: the prefix holds a Japanese font" >&2
  exit 1
fi
cd "$build"
export QEL_SHOT_TAG=western
status=0
wine "$build/test_launcher_dialog_windows.exe" \
  --gtest_filter='DialogRun.DrawsItsJapaneseTextsWithGlyphsOfItsFont' || status=$?
wineserver -w
exit $status
