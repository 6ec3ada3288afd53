#!/usr/bin/env bash
# The Windows folder as scripts/windows-package.sh lays it out, installed
# stripped from the Windows build into a folder of this check's own:
# - every DLL in it, and every library linked into one of its programs, has
#   a licence beside it: licenses/list.txt names it after an existing file
#   of licenses/. What is linked in is read from the linker's maps
#   (resources/<program>.map in the build folder): the archives of the
#   Windows libraries' prefix by name ("libogg" for libogg.a), those of the
#   compiler and its runtimes by the Debian package that holds them; import
#   libraries stand for their DLLs, the build's own archives are the game's;
# - every DLL a program or DLL imports, or loads late (read from the maps),
#   lies in the folder or is Windows' own (one of Wine's system32, so
#   WINEPREFIX must name an initialised prefix, as scripts/windows-check.sh
#   does);
# - the programs and DLLs carry no symbol table.
# A new DLL or library joins the check by being there. The check is then run
# on doctored copies of the folder (a DLL nobody listed, a missing licence
# file, an unlisted static library or runtime, a missing imported DLL), each
# of which must fail naming what is wrong.
#   tests/scripts/check-windows-package.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
objdump=x86_64-w64-mingw32-objdump
work="$(mktemp -d "${TMPDIR:-/tmp}/qel-windows-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

system32="${WINEPREFIX:-}/drive_c/windows/system32"
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$system32" ]; then
  echo "check-windows-package: WINEPREFIX must name an initialised Wine prefix" \
    "(scripts/windows-check.sh sets one up)" >&2
  exit 1
fi
deps="$(sed -n 's/^QEL_WINDOWS_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
lower() { tr '[:upper:]' '[:lower:]'; }
windows_dlls="$work/windows-dlls"
ls "$system32" | lower | sort -u >"$windows_dlls"

# The words of list.txt's entries, each with its licence file: "word file".
# An entry starts in column 0 with the name of a file of licenses/ and goes
# on over the indented lines below it.
covered_words() {
  local folder="$1/licenses"
  awk -v dir="$folder" '
    { sub(/\r$/, "") }
    /^[^ \t]/ {
      file = ""
      if (system("test -f \"" dir "/" $1 "\"") == 0) { file = $1; $1 = "" }
    }
    file != "" {
      n = split(tolower($0), words, /[[:space:],:;()]+/)
      for (i = 1; i <= n; ++i) if (words[i] != "") print words[i], file
    }' "$folder/list.txt" | sort -u
}

# What PROGRAM's map says was linked into it: one path a line.
linked_files() {
  local map="$1"
  {
    # Archive members pulled in, in the map's first section.
    awk '/^Archive member included/ { on = 1; next }
         /^(Discarded input sections|Memory Configuration|Allocating common)/ { on = 0 }
         on && /^[^ \t]/ { sub(/\([^()]*\)$/, ""); print }' "$map"
    # Object files the link loaded whole (start-up code).
    sed -n 's/^LOAD \(.*\.o\(bj\)\?\)$/\1/p' "$map"
  } | sort -u
}

# check FOLDER: prints one line per fault; returns non-zero when there is one.
check() {
  local folder="$1" faults="$work/faults" cover="$work/cover"
  : >"$faults"
  fault() { echo "$*" >>"$faults"; }
  if [ -f "$folder/licenses/list.txt" ]; then
    covered_words "$folder" >"$cover"
  else
    fault "licenses/list.txt is missing"
    : >"$cover"
  fi
  local file name
  # Every DLL of the folder has its licence.
  (cd "$folder" && ls) | grep -i '\.dll$' | awk -v faults="$faults" '
    NR == FNR { covered[$1] = 1; next }
    !(tolower($0) in covered) { print $0 ": no licence in licenses/list.txt" >>faults }
  ' "$cover" -
  # Every import, and every DLL a program loads late (from the maps), lies
  # in the folder or is Windows' own; nothing keeps symbols.
  {
    for file in "$folder"/*.exe "$folder"/*.dll; do
      [ -e "$file" ] || continue
      name="$(basename "$file")"
      $objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/'"$name"'\t\1/p'
      if [ "$($objdump -t "$file" | grep -c '^\[')" -ne 0 ]; then
        fault "$name is not stripped"
      fi
    done
    sort -u "$delayed"
  } | tr -d '\r' | awk -F '\t' -v faults="$faults" '
    FILENAME == ARGV[1] { known[tolower($0)] = 1; next }
    !(tolower($2) in known) {
      print $1 " imports " tolower($2) ", which is neither in the folder nor Windows'"'"' own" >>faults
    }' <(cd "$folder" && ls; cat "$windows_dlls") -

  # What the programs link, against the list.
  awk -F '\t' -v faults="$faults" '
    NR == FNR { covered[$1] = 1; next }
    $2 == "" { print $3 " (linked into " $1 ") belongs to no Debian package: its licence is unknown" >>faults; next }
    !(tolower($2) in covered) { print $3 " (linked into " $1 "): no licence in licenses/list.txt" >>faults }
  ' <(cut -d' ' -f1 "$cover") "$needs"
  cat "$work/map-faults" >>"$faults"
  sort -u "$faults"
  [ ! -s "$faults" ]
}

installed="$work/installed"
cmake --install "$build" --prefix "$installed" --strip >/dev/null

# What each program links that needs a licence, read once from the maps:
# "program<TAB>word the list must hold<TAB>what it is" (an empty word: no
# Debian package holds the file). The Debian packages are asked in one go.
needs="$work/needs" system="$work/system" delayed="$work/delayed"
: >"$needs"
: >"$system"
: >"$delayed"
: >"$work/map-faults"
for file in "$installed"/*.exe; do
  program="$(basename "$file")"
  map="$build/resources/${program%.exe}.map"
  if [ ! -f "$map" ]; then
    echo "$program: no linker map $map, so what it links is unknown" >>"$work/map-faults"
    continue
  fi
  while read -r linked; do
    case "$linked" in
      delayed/*.dll.a | "$build"/delayed/*.dll.a)
        # a DLL the program loads late: imported all the same
        printf '%s\t%s\n' "$program" "$(basename "$linked" .a)" >>"$delayed"
        ;;
      "$build"/* | [!/]*) ;;                 # the game's own
      *.dll.a) ;;                            # stands for a DLL, checked by its imports
      "$deps"/*)
        name="$(basename "$linked" .a)"
        printf '%s\t%s\t%s\n' "$program" "$name" "$name" >>"$needs"
        ;;
      *) printf '%s\t%s\n' "$program" "$(realpath -s -m "$linked")" >>"$system" ;;
    esac
  done < <(linked_files "$map")
done
# "package[, package...]: path" for each file dpkg knows.
cut -f2 "$system" | sort -u | xargs -r dpkg -S 2>/dev/null >"$work/packages" || true
awk -F '\t' '
  NR == FNR { split($0, part, ": "); sub(/,.*/, "", part[1]); package[part[2]] = part[1]; next }
  { n = split($2, path, "/"); print $1 "\t" package[$2] "\t" (package[$2] == "" ? $2 : package[$2] "'"'"'s " path[n]) }
' "$work/packages" "$system" | sort -u >>"$needs"
if ! check "$installed"; then
  echo "check-windows-package: the folder above has faults" >&2
  exit 1
fi
echo "check-windows-package: every DLL and linked library has its licence; all stripped"

# The check itself: each doctored copy must fail, naming the fault.
status=0
doctored() {
  local what="$1" expected="$2" change="$3" copy="$work/doctored"
  rm -rf "$copy"
  mkdir -p "$copy"
  cp -a "$installed"/*.exe "$installed"/*.dll "$installed/licenses" "$copy/"
  (cd "$copy" && eval "$change")
  local said
  if said="$(check "$copy")"; then
    echo "check-windows-package: $what: passed, but must fail" >&2
    status=1
  elif ! grep -qF "$expected" <<<"$said"; then
    echo "check-windows-package: $what: failed without naming \"$expected\":" >&2
    echo "$said" >&2
    status=1
  fi
}
#        what                           expected in the report        change
doctored "a DLL nobody listed"          "extra.dll: no licence"       "cp zlib1.dll extra.dll && $(command -v x86_64-w64-mingw32-strip) extra.dll"
doctored "OpenAL Soft's licence gone"   "OpenAL32.dll: no licence"    "rm licenses/openal-soft.txt"
doctored "libogg left off the list"     "libogg (linked into qel.exe)" "sed -i 's/^libogg.txt.*/libogg.txt/' licenses/list.txt"
doctored "the C runtime's licence gone" "mingw-w64-x86-64-dev's crt"  "rm licenses/mingw-w64.txt"
doctored "an imported DLL missing"      "imports libpng16.dll"        "rm libpng16.dll"
doctored "a DLL with its symbols"       "libpng16.dll is not stripped" "cp '$deps/bin/libpng16.dll' ."
exit $status
