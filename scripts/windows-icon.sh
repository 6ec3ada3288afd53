#!/usr/bin/env bash
# Writes the programs' icon (the launcher's IDI_MAIN) as a Windows .ico file:
#   scripts/windows-icon.sh OUTPUT.ico
# One 32x32 image in 32-bit colour: an amber diamond with a dark rim on a
# transparent ground. The game has no art: like the data folder, the icon is
# drawn at build time.
set -euo pipefail
out="$1"
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
size=32
pixels=$((size * size * 4))
mask=$((size * 4))
{
  le16 0; le16 1; le16 1                       # icon directory: one image
  printf '\x20\x20\x00\x00'; le16 1; le16 32   # 32x32, planes, bits
  le32 $((40 + pixels + mask)); le32 22        # size and offset of the image
  le32 40; le32 $size; le32 $((size * 2)); le16 1; le16 32
  le32 0; le32 $((pixels + mask)); le32 0; le32 0; le32 0; le32 0
  for ((y = 0; y < size; y++)); do             # rows bottom-up, BGRA
    for ((x = 0; x < size; x++)); do
      dx=$((2 * x - size + 1)); dy=$((2 * y - size + 1))
      d=$(((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy)))
      if ((d < 44)); then printf '\x30\xb0\xf0\xff'
      elif ((d < 58)); then printf '\x20\x30\x50\xff'
      else printf '\x00\x00\x00\x00'
      fi
    done
  done
  head -c "$mask" /dev/zero                    # AND mask: the alpha decides
} >"$out.part"
mv "$out.part" "$out"
