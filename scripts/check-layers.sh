#!/usr/bin/env bash
# Fails when a file of wux/ or qel/ includes a module its layer may not use.
# Engine: base, math and text depend on nothing; file, physics, audio and
# video stand on them; system (scenes, game loop, configuration) on top.
# Game: each folder may use the engine, its own folder and the folders
# listed before it in QEL_ORDER, never one listed after it.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A ALLOWED=(
  [wux/base]=""
  [wux/math]=""
  [wux/text]=""
  [wux/file]="wux/base wux/math wux/text"
  [wux/physics]="wux/base wux/math"
  [wux/audio]="wux/base wux/math wux/text wux/file"
  [wux/video]="wux/base wux/math wux/text wux/file"
  [wux/system]="wux/base wux/math wux/text wux/file wux/physics wux/audio wux/video"
)
QEL_ORDER=(startup core state renderers updaters starters players enemies online scenes)
engine="${ALLOWED[wux/system]} wux/system"
below=""
for folder in "${QEL_ORDER[@]}"; do
  below="$below qel/$folder"
  ALLOWED[qel/$folder]="$engine$below"
done

status=0
while IFS= read -r file; do
  module=$(cut -d/ -f1-2 <<<"$file")
  [[ -v ALLOWED[$module] ]] || { echo "$file: folder $module has no layer in scripts/check-layers.sh"; status=1; continue; }
  while IFS=: read -r line target; do
    used=$(cut -d/ -f1-2 <<<"$target")
    [ "$used" = "$module" ] && continue
    if [[ " ${ALLOWED[$module]} " != *" $used "* ]]; then
      echo "$file:$line: $module may not include $target"
      status=1
    fi
  done < <(grep -noE '^#include "(wux|qel)/[^"]+"' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)"/\1:\2/')
done < <(git ls-files 'wux/*.h' 'wux/*.cpp' 'qel/*.h' 'qel/*.cpp' | grep -v '^qel/main\.cpp$' | grep '/.*/')
[ $status -eq 0 ] && echo "check-layers: every include follows the layers"
exit $status
