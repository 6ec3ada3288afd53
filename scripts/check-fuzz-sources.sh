#!/usr/bin/env bash
# Checks that every source the fuzz targets compile (their own and those of
# the libraries they link) passes clang with warnings as errors, without
# building them: each compile command of the fuzz preset runs once with
# -fsyntax-only, the standard library headers read once per set of flags
# from a precompiled header. This finds what clang reports and GCC does not
# (its warnings, C++20 forms clang 14 lacks) at a fraction of a full fuzz
# build, which optimises and instruments all those libraries;
# scripts/fuzz.sh still builds one target for real.
#   scripts/check-fuzz-sources.sh [jobs]     (default: every processor)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}

cmake --preset fuzz >/dev/null
cd build/fuzz
targets=$(ninja -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): .*/\1/p' | sort -u)
if [ -z "$targets" ]; then
  echo "check-fuzz-sources.sh: the fuzz preset has no fuzz_* targets" >&2
  exit 1
fi
work=syntax-check
rm -rf "$work"
mkdir -p "$work"
cat >"$work/std.h" <<'EOF'
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
EOF
# Each compile line without the compiler cache, the object and its
# dependency file, as "flags<TAB>source"; the C++ ones share one
# precompiled header per distinct set of flags.
# shellcheck disable=SC2086
ninja -t commands $targets | grep -- ' -c ' | sort -u |
  sed -E -e 's/^[^ ]*ccache +//' -e 's/ -MD -MT [^ ]+ -MF [^ ]+//' \
    -e 's/ -o [^ ]+ -c +([^ ]+)$/\t\1/' |
  awk -F '\t' -v work="$work" '
    $2 !~ /\.(cpp|cc)$/ { print $1 " -fsyntax-only -Werror -c " $2 > (work "/check.txt"); next }
    !($1 in pch) {
      pch[$1] = work "/" (++n) ".pch"
      print $1 " -Werror -x c++-header " work "/std.h -o " pch[$1] > (work "/headers.txt")
    }
    { print $1 " -include-pch " pch[$1] " -fsyntax-only -Werror -c " $2 > (work "/check.txt") }'
count=$(wc -l <"$work/check.txt")
echo "check-fuzz-sources.sh: checking $count sources of $(echo "$targets" | wc -l) fuzz targets with clang ($jobs at a time)"
if ! xargs -d '\n' -P "$jobs" -I{} sh -c '{}' <"$work/headers.txt" ||
  ! xargs -d '\n' -P "$jobs" -I{} sh -c '{}' <"$work/check.txt"; then
  echo "check-fuzz-sources.sh: clang found faults in the fuzz targets' sources (above)" >&2
  exit 1
fi
echo "check-fuzz-sources.sh: no warning"
