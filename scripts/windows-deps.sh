#!/usr/bin/env bash
# Fetches the Debian sources of the Windows client's libraries and cross-builds
# them with mingw-w64 (cmake/mingw-w64.cmake) into one prefix:
#   scripts/windows-deps.sh [--fetch-only] [FOLDER]   default build/windows-deps
# --fetch-only fetches every library's source and builds nothing, so that a
# later run can build them without the network.
# FOLDER/prefix then holds include/, lib/ (import and static libraries) and
# bin/ (the DLLs that lie beside the programs; the C, C++ and thread runtimes
# are linked into them, so they need only system DLLs). Each library is fetched and
# built once: a stamp per library in FOLDER/stamps, so a second run does
# nothing. Delete a stamp (or the folder) to build a library again.
#
# The sources come from Debian with `apt-get source`, through an apt
# configuration of this script's own (a sources file and a lists folder in
# FOLDER/apt), so the machine's apt setup is never changed. The mirror is the
# one the machine's apt already uses for bookworm (QEL_DEBIAN_MIRROR overrides).
#   GLFW 3.3.8, libpng, FreeType, libogg, libvorbis   bookworm's source packages
#   OpenAL Soft   bookworm's source package, else the original tarball of the
#                 next release's (trixie) when the mirror lacks bookworm's
#   Bullet        bookworm's original tarball without Debian's patches (its
#                 patched CMake files do not build for Windows)
#   Bullet, libogg and libvorbis are linked statically (no DLL exports that
#   GNU ld can use).
#   zlib          Debian's mingw-w64 build (libz-mingw-w64-dev, zlib1.dll)
# What apt fetched for a library is kept in FOLDER/sources/NAME (OpenAL Soft's
# LGPL asks that its source go with its DLL). Every run then gathers the
# licences of these libraries and of the runtimes linked into every program and
# DLL (mingw-w64, libgcc, libstdc++) into FOLDER/prefix/licenses, with list.txt
# saying which file covers which DLL or library; the Windows package ships the
# folder. The builds follow CMAKE_BUILD_PARALLEL_LEVEL, as every build does.
set -euo pipefail
fetch_only=0
if [ "${1:-}" = --fetch-only ]; then
  fetch_only=1
  shift
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build/windows-deps}" && cd "${1:-$root/build/windows-deps}" && pwd)"
prefix="$out/prefix"
stamps="$out/stamps"
aptdir="$out/apt"
mingw=/usr/x86_64-w64-mingw32
mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include" "$stamps" "$out/src"
# One run at a time: a second caller waits, then finds the stamps.
exec 9>"$out/lock"
flock 9

say() { echo "windows-deps: $*"; }

# --- the private apt configuration -----------------------------------------

mirror() {
  if [ -n "${QEL_DEBIAN_MIRROR:-}" ]; then
    echo "$QEL_DEBIAN_MIRROR"
    return
  fi
  local file uri
  # deb822 files: the URIs of a stanza whose Suites name bookworm.
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    uri="$(awk '/^URIs:/ { u = $2 } /^Suites:/ && / bookworm( |$)/ { print u; exit }' "$file")"
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
  # One-line files: "deb [options] URI bookworm main".
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    uri="$(sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) bookworm .*/\2/p' "$file" | head -n1)"
    if [ -n "$uri" ]; then echo "$uri"; return; fi
  done
  echo "windows-deps: no bookworm mirror in the machine's apt sources; set QEL_DEBIAN_MIRROR" >&2
  exit 1
}

apt_private=(
  -o "Dir::Etc::SourceList=$aptdir/sources.list"
  -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
  -o "Dir::State::Lists=$aptdir/lists"
  -o "Dir::Cache=$aptdir/cache"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1"
  -o "Acquire::Languages=none"
)

apt_ready() {
  [ -f "$stamps/apt" ] && return
  local uri keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  uri="$(mirror)"
  mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
  {
    echo "deb-src [signed-by=$keyring] $uri bookworm main"
    echo "deb-src [signed-by=$keyring] $uri trixie main"
  } >"$aptdir/sources.list"
  say "reading the source package lists of $uri (private apt folder $aptdir)"
  apt-get "${apt_private[@]}" -q update >"$aptdir/update.log" 2>&1 ||
    { cat "$aptdir/update.log" >&2; exit 1; }
  # Without the network apt only warns and reads nothing: no stamp then, so
  # a later run reads the lists again.
  if ! compgen -G "$aptdir/lists/*_Sources*" >/dev/null; then
    cat "$aptdir/update.log" >&2
    say "no source package list could be read from $uri (no network?)"
    exit 1
  fi
  touch "$stamps/apt"
}

# fetch NAME PACKAGE/SUITE [--skip-patches | --orig-only]
# Leaves the unpacked source in $out/src/NAME (patched as Debian builds it,
# unless told otherwise). Returns non-zero when the mirror lacks the package.
fetch() {
  local name="$1" package="$2" how="${3:-}"
  [ -f "$stamps/fetch-$name" ] && return 0
  apt_ready
  local work="$out/src/$name.download"
  rm -rf "$work" "$out/src/$name"
  mkdir -p "$work"
  say "fetching $package"
  local fetched=0
  (cd "$work" && apt-get "${apt_private[@]}" -q source --download-only "$package") \
    >"$work.log" 2>&1 || fetched=$?
  if [ "$how" = --orig-only ]; then
    # Only the original tarball is needed: the mirror may lack the rest.
    local orig
    orig="$(ls "$work"/*.orig.tar.* 2>/dev/null | head -n1)"
    if [ -z "$orig" ]; then
      say "couldn't fetch $package's original tarball (see $work.log)"
      return 1
    fi
    mkdir -p "$out/src/$name"
    tar -xf "$orig" -C "$out/src/$name" --strip-components=1
    rm -f "$work"/*.dsc "$work"/*.debian.tar.* "$work"/*.diff.*
  else
    if [ "$fetched" -ne 0 ]; then
      say "couldn't fetch $package (see $work.log)"
      return 1
    fi
    local options=(--no-check)
    [ "$how" = --skip-patches ] && options+=(--skip-patches)
    dpkg-source "${options[@]}" -x "$work"/*.dsc "$out/src/$name" >>"$work.log" 2>&1 ||
      { cat "$work.log" >&2; exit 1; }
  fi
  # The source as used: the files apt fetched (for the original tarball alone,
  # that tarball).
  rm -rf "$out/sources/$name"
  mkdir -p "$out/sources/$name"
  find "$work" -maxdepth 1 -type f -exec mv {} "$out/sources/$name/" \;
  rm -rf "$work"
  touch "$stamps/fetch-$name"
}

# --- the builds ---------------------------------------------------------------

# cmake_build NAME [cmake options...]: configures, builds and installs
# $out/src/NAME into the prefix.
cmake_build() {
  [ "$fetch_only" = 1 ] && return
  local name="$1"
  shift
  local build="$out/build/$name"
  rm -rf "$build"
  say "building $name"
  {
    QEL_WINDOWS_PREFIX="$prefix" cmake -S "$out/src/$name" -B "$build" -G Ninja \
      --toolchain "$root/cmake/mingw-w64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DCMAKE_SHARED_LINKER_FLAGS=-static \
      "$@" &&
      cmake --build "$build" &&
      cmake --install "$build"
  } >"$out/build/$name.log" 2>&1 || { tail -n 40 "$out/build/$name.log" >&2; exit 1; }
  rm -rf "$build"
}

library() {
  local name="$1"
  if [ -f "$stamps/$name" ]; then return; fi
  local start=$SECONDS
  mkdir -p "$out/build"
  "build_$name"
  touch "$stamps/$name"
  say "$name ready ($((SECONDS - start)) s)"
}

build_zlib() {
  if [ ! -f "$mingw/lib/libz.dll.a" ] || [ ! -f "$mingw/lib/zlib1.dll" ]; then
    echo "windows-deps: libz-mingw-w64-dev is missing (scripts/install-deps.sh test)" >&2
    exit 1
  fi
  cp "$mingw/include/zlib.h" "$mingw/include/zconf.h" "$prefix/include/"
  cp "$mingw/lib/libz.dll.a" "$prefix/lib/"
  cp "$mingw/lib/zlib1.dll" "$prefix/bin/"
}

build_libpng() {
  fetch libpng libpng1.6/bookworm
  cmake_build libpng -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.dll.a"
}

build_freetype() {
  fetch freetype freetype/bookworm
  cmake_build freetype -DBUILD_SHARED_LIBS=ON -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

build_glfw() {
  fetch glfw glfw3/bookworm
  cmake_build glfw -DBUILD_SHARED_LIBS=ON -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF \
    -DGLFW_BUILD_DOCS=OFF
}

# libogg and libvorbis are static: their DLLs' export lists (win32/*.def) are
# written for Microsoft's tools (GNU ld refuses libvorbis's, and libogg's
# names its DLL "ogg.dll" while the build makes "libogg.dll").
build_ogg() {
  fetch ogg libogg/bookworm
  cmake_build ogg -DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF
}

build_vorbis() {
  fetch vorbis libvorbis/bookworm
  cmake_build vorbis -DBUILD_SHARED_LIBS=OFF
}

fetch_openal() {
  if ! fetch openal openal-soft/bookworm; then
    say "bookworm's openal-soft is not on the mirror: using trixie's original tarball"
    fetch openal openal-soft/trixie --orig-only
  fi
}

build_openal() {
  fetch_openal
  cmake_build openal -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF \
    -DALSOFT_NO_CONFIG_UTIL=ON -DALSOFT_INSTALL_CONFIG=OFF -DALSOFT_INSTALL_HRTF_DATA=OFF \
    -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF -DALSOFT_INSTALL_EXAMPLES=OFF -DALSOFT_INSTALL_UTILS=OFF
}

build_bullet() {
  fetch bullet bullet/bookworm --skip-patches
  cmake_build bullet -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF \
    -DBUILD_CLSOCKET=OFF -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF \
    -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
}

# --- the licences -------------------------------------------------------------

licenses="$prefix/licenses"

# license FILE SOURCE...: FILE in the licenses folder, the SOURCE files one
# after the other (each under its own name when there are several).
license() {
  local file="$1" source
  shift
  for source in "$@"; do
    if [ ! -f "$source" ]; then
      echo "windows-deps: no licence file $source" >&2
      exit 1
    fi
  done
  if [ $# -eq 1 ]; then
    cp "$1" "$licenses/$file"
    return
  fi
  for source in "$@"; do
    printf '==> %s <==\n\n' "$(basename "$(dirname "$source")")/$(basename "$source")"
    cat "$source"
    printf '\n'
  done >"$licenses/$file"
}

# Gathers the licences from the Debian sources of the libraries (and, for the
# zlib DLL and the compiler's runtimes, from the copyright files of the Debian
# packages they come from), OpenAL Soft's source as used, and the list. The
# words after a file's name in list.txt name what it covers: the DLLs, the
# static libraries (as the linker names their archives: "libogg" for
# libogg.a) and the Debian packages of the compiler whose archives are linked
# in; tests/scripts/check-windows-package.sh holds the package to that list.
gather_licenses() {
  rm -rf "$licenses"
  mkdir -p "$licenses"
  local doc=/usr/share/doc src="$out/src"
  license glfw.txt "$src/glfw/LICENSE.md"
  license libpng.txt "$src/libpng/LICENSE"
  license zlib.txt "$doc/libz-mingw-w64-dev/copyright"
  license freetype.txt "$src/freetype/LICENSE.TXT" "$src/freetype/docs/FTL.TXT"
  license libogg.txt "$src/ogg/COPYING"
  license libvorbis.txt "$src/vorbis/COPYING"
  license bullet.txt "$src/bullet/LICENSE.txt"
  license openal-soft.txt "$src/openal/COPYING" "$src/openal/BSD-3Clause" \
    "$src/openal/LICENSE-pffft" "$src"/openal/fmt-*/LICENSE
  license mingw-w64.txt "$doc/mingw-w64-x86-64-dev/copyright"
  license gcc-runtime.txt "$doc/gcc-mingw-w64-base/copyright" /usr/share/common-licenses/GPL-3
  # A folder built before the source was kept fetches it again (and keeps
  # its build).
  if [ ! -d "$out/sources/openal" ]; then
    rm -f "$stamps/fetch-openal"
    fetch_openal
  fi
  mkdir -p "$licenses/openal-soft-source"
  cp "$out/sources/openal/"* "$licenses/openal-soft-source/"
  local openal_source
  openal_source="$(cd "$licenses/openal-soft-source" && ls | tr '\n' ' ')"
  cat >"$licenses/list.txt" <<LIST
The licences of the libraries in QEL's Windows folder

Each entry below names a file of this folder, then the DLLs of the game's
folder and the libraries built into the programs that it covers. The game's
own licence is LICENSE.txt beside the programs; the font's licence is
font-copyright.txt beside font.ttf.

glfw.txt          glfw3.dll: GLFW 3.3.8, window and input (zlib licence)
libpng.txt        libpng16.dll: libpng, PNG pictures (libpng licence)
zlib.txt          zlib1.dll: zlib, Debian's libz-mingw-w64 build (zlib licence)
freetype.txt      libfreetype.dll: FreeType, the text font (FreeType licence).
                  Portions of this software are copyright (C) 2022 The
                  FreeType Project (www.freetype.org). All rights reserved.
openal-soft.txt   OpenAL32.dll: OpenAL Soft, sound (GNU LGPL version 2, with
                  the BSD and MIT notices of code it includes); its source as
                  built is in openal-soft-source: ${openal_source% }
libogg.txt        libogg: Ogg, the music's container, built into qel.exe (BSD)
libvorbis.txt     libvorbis libvorbisfile libvorbisenc: Vorbis, the music,
                  built into qel.exe (BSD)
bullet.txt        libBulletDynamics libBulletCollision libLinearMath
                  libBulletSoftBody: Bullet Physics, built into qel.exe (zlib
                  licence)
mingw-w64.txt     mingw-w64-x86-64-dev: the mingw-w64 C runtime, winpthreads
                  and the import libraries of Windows' own DLLs, built into
                  every program and DLL (Debian's copyright file of mingw-w64)
gcc-runtime.txt   gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix:
                  libgcc and libstdc++ of GCC 12, built into every program and
                  DLL under the GCC Runtime Library Exception (Debian's
                  copyright file of gcc-mingw-w64, then the GPL version 3)

OpenAL32.dll is a DLL of its own so that any other build of OpenAL Soft can
replace it, as the LGPL allows: the programs load it by its name. The folder
openal-soft-source holds the source it was built from; it was configured for
Windows with CMake as scripts/windows-deps.sh in QEL's source says.
LIST
}

start=$SECONDS
if [ "$fetch_only" = 1 ]; then
  # zlib comes from a Debian package; the others' build steps fetch first.
  for name in libpng freetype glfw ogg vorbis openal bullet; do
    "build_$name"
  done
  say "every source fetched ($((SECONDS - start)) s)"
  exit 0
fi
for name in zlib libpng freetype glfw ogg vorbis openal bullet; do
  library "$name"
done
gather_licenses
[ $((SECONDS - start)) -gt 0 ] && say "done in $((SECONDS - start)) s ($prefix)"
exit 0
