#!/usr/bin/env bash
# The build's data step checks the game's timed rows: building the target
# qel_data runs qel-datagen, which writes the data folder from the manifest,
# then qel-timedrows on that manifest and folder, and writes the check's
# stamp only once the check passed (a row outside its animation fails the
# build). Read from the build's own rules, as ninja lists every command that
# building the target runs, in order (ninja -t commands): a data rule that
# no longer runs the check, or runs it before the folder is written, fails.
#   tests/tools/data-step.sh NINJA BUILD_DIR MANIFEST PROGRAM_DIR
set -euo pipefail
ninja=$1 build=$2 manifest=$3 programs=$4

commands=$("$ninja" -C "$build" -t commands qel_data)
# The line numbers of the generator's and the check's runs (0: none).
written=$(grep -nF -- "$programs/qel-datagen " <<<"$commands" | grep -F -- " $manifest $programs" |
  head -n1 | cut -d: -f1 || true)
checked=$(grep -nF -- "$programs/qel-timedrows $manifest $programs && " <<<"$commands" |
  grep -E -- ' -E touch [^ ]*/qel_timedrows\.stamp$' | head -n1 | cut -d: -f1 || true)

status=0
if [[ -z $written ]]; then
  echo "data-step: building qel_data does not run qel-datagen on $manifest into $programs" >&2
  status=1
fi
if [[ -z $checked ]]; then
  echo "data-step: building qel_data does not run qel-timedrows on $manifest and $programs," \
    "followed by its stamp" >&2
  status=1
elif [[ -n $written && $checked -lt $written ]]; then
  echo "data-step: qel-timedrows runs before qel-datagen has written the folder" >&2
  status=1
fi
if ((status != 0)); then
  echo "data-step: the commands of qel_data:" >&2
  grep -F -e qel-datagen -e qel-timedrows <<<"$commands" >&2 || true
  exit 1
fi
echo "data-step: qel_data runs qel-timedrows (line $checked) after qel-datagen (line $written)"
