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

# The first two parts of a path: its module (wux/base, qel/core, ...).
module_of() {
  local rest=${1#*/}
  REPLY=${1%%/*}/${rest%%/*}
}

# One grep over every file (a process per file or per include line takes
# minutes on a busy machine): each line is "file:line:#include "target"".
mapfile -t files < <(git ls-files 'wux/*.h' 'wux/*.cpp' 'qel/*.h' 'qel/*.cpp' | grep -v '^qel/main\.cpp$' | grep '/.*/')
status=0
for file in "${files[@]}"; do
  module_of "$file"
  [[ -v ALLOWED[$REPLY] ]] || { echo "$file: folder $REPLY has no layer in scripts/check-layers.sh"; status=1; }
done
while IFS=: read -r file line include; do
  module_of "$file"
  module=$REPLY
  [[ -v ALLOWED[$module] ]] || continue
  target=${include#*\"}
  target=${target%\"*}
  module_of "$target"
  [ "$REPLY" = "$module" ] && continue
  if [[ " ${ALLOWED[$module]} " != *" $REPLY "* ]]; then
    echo "$file:$line: $module may not include $target"
    status=1
  fi
done < <(grep -nHE '^#include "(wux|qel)/[^"]+"' "${files[@]}")
[ $status -eq 0 ] && echo "check-layers: every include follows the layers"
exit $status
