#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a static Qt 6 (Core, Gui, Widgets, Test; windows, offscreen and minimal platform plugins)
# for 64-bit Windows with Debian's MinGW-w64 (posix threads) from Debian's own qt6-base source
# package, and installs it into the prefix named as the first argument.
#
#   qt-mingw-recipe.sh PREFIX      build and install
#   qt-mingw-recipe.sh --describe  print what decides the result (the source version, the target
#                                  and every configure option, the prefix shown as @PREFIX@);
#                                  scripts/qt-mingw.sh keys its cache by its hash and compares it
#                                  with the record in a ready-made copy
#
# Idempotent: every step is skipped when its result is already there, and the whole run is
# skipped when PREFIX/qt-mingw-build-info.txt records the same source version and options.
#
# Environment (all optional):
#   QT_MINGW_WORK   scratch folder for the download, the unpacked source and the build tree
#                   (default $TMPDIR or /tmp); sub-folders: aptsrc, qt-src, qt-build-mingw64
#   QT_MINGW_SRC    unpacked source folder (default $QT_MINGW_WORK/qt-src)
#   QT_MINGW_JOBS   parallel jobs (default 2); the build runs under nice -n 19
#   QT_MINGW_SOURCE_VERSION  Debian version of qt6-base to fetch (default: the version of the
#                   installed qt6-base-dev, whose moc/rcc/uic are the host tools; they must match)
#
# Needs: cmake (3.21 or newer), ninja-build, perl, dpkg-dev, xz-utils,
#        g++-mingw-w64-x86-64-posix, qt6-base-dev and qt6-base-dev-tools (the host Qt).
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 PREFIX | --describe" >&2
  exit 2
fi
describe=0
if [[ $1 == --describe ]]; then
  describe=1
  prefix=@PREFIX@
else
  mkdir -p "$1"
  prefix=$(cd "$1" && pwd)
fi
work=${QT_MINGW_WORK:-${TMPDIR:-/tmp}}
dl=$work/aptsrc
src=${QT_MINGW_SRC:-$work/qt-src}
build=$work/qt-build-mingw64
jobs=${QT_MINGW_JOBS:-2}
triplet=x86_64-w64-mingw32
host_prefix=/usr
host_cmake_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake

for tool in cmake ninja perl dpkg-source apt-get "$triplet-gcc-posix" "$triplet-g++-posix" "$triplet-windres"; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
[[ -f $host_cmake_dir/Qt6HostInfo/Qt6HostInfoConfig.cmake && -x $host_prefix/lib/qt6/libexec/moc ]] || {
  echo "no host Qt 6 (install qt6-base-dev qt6-base-dev-tools)" >&2
  exit 2
}

version=${QT_MINGW_SOURCE_VERSION:-$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)}
[[ -n $version ]] || { echo "cannot tell the host Qt version; set QT_MINGW_SOURCE_VERSION" >&2; exit 2; }
upstream=${version#*:}
upstream=${upstream%-*}

# The options, one a line; they are recorded in the prefix and compared on the next run.
options=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain-$triplet.cmake"
  -DQT_HOST_PATH="$host_prefix"
  -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir"
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_MANUAL_TESTS=OFF
  -DFEATURE_static_runtime=ON
  -DFEATURE_pkg_config=OFF
  # modules: Core, Gui, Widgets, Test only
  -DFEATURE_gui=ON
  -DFEATURE_widgets=ON
  -DFEATURE_testlib=ON
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DINPUT_opengl=no
  -DFEATURE_opengl=OFF
  -DFEATURE_vulkan=OFF
  # direct2d stays ON: in 6.4 QtGui builds its DirectWrite font database only with direct2d,
  # while the windows plugin calls it whenever directwrite3 is on (link error otherwise).
  # direct2d1_1 OFF: no direct2d platform plugin (it needs the wintab headers, see below).
  -DFEATURE_direct2d=ON
  -DFEATURE_direct2d1_1=OFF
  # Debian's source has no src/3rdparty/wintab (removed for its licence): no tablet support
  -DFEATURE_tabletevent=OFF
  # Debian's cross.patch lets androiddeployqt be built when cross-compiling
  -DFEATURE_androiddeployqt=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_glib=OFF
  -DFEATURE_jpeg=OFF
  # the bundled third-party libraries: there is no MinGW copy of them on Debian (zlib aside)
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_freetype=ON
  -DFEATURE_harfbuzz=ON
)

info=$prefix/qt-mingw-build-info.txt
want_info=$(printf 'qt6-base %s for %s\n' "$version" "$triplet"; printf '%s\n' "${options[@]}")
if ((describe)); then
  echo "$want_info"
  exit 0
fi
if [[ -f $info && -f $prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake ]] &&
  [[ $(cat "$info") == "$want_info" ]]; then
  echo "Qt for $triplet ($version) is already installed in $prefix"
  exit 0
fi

step() { echo "== $(date +%T) $*"; }

# 1. The Debian source package, with a private source list: the system's apt sources are not
#    touched.
dsc=$dl/qt6-base_${version#*:}.dsc
if [[ ! -f $dsc ]]; then
  step "fetching qt6-base $version source into $dl"
  mkdir -p "$dl/lists/partial"
  # The same Debian archive the system installs from.
  uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
  [[ -n $uri ]] || uri=$(awk '$1 == "deb" {for (i = 2; i <= NF; i++) if ($i !~ /^\[/) {print $i; exit}}' /etc/apt/sources.list 2>/dev/null)
  [[ -n $uri ]] || { echo "no Debian archive found in the system's apt sources" >&2; exit 1; }
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri bookworm main" >"$dl/src.list"
  apt_opts=(-o Dir::Etc::sourcelist="$dl/src.list" -o Dir::Etc::sourceparts=- -o Dir::State::Lists="$dl/lists")
  apt-get "${apt_opts[@]}" update
  (cd "$dl" && apt-get "${apt_opts[@]}" source --download-only "qt6-base=$version")
fi

# 2. Unpack, with Debian's patches applied.
if [[ ! -f $src/.unpacked-$upstream ]]; then
  step "unpacking into $src"
  rm -rf "$src"
  dpkg-source --no-check -x "$dsc" "$src"
  touch "$src/.unpacked-$upstream"
fi

# 3. The toolchain file; it is kept in the prefix because Qt's installed qt.toolchain.cmake
#    refers to it.
cat >"$prefix/toolchain-$triplet.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triplet-gcc-posix)
set(CMAKE_CXX_COMPILER $triplet-g++-posix)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triplet "$prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

# 4. Configure (again, if the build tree is there: CMake picks up where it was).
step "configuring in $build"
start=$SECONDS
mkdir -p "$build"
opts=()
for o in "${options[@]}"; do [[ $o == \#* ]] || opts+=("$o"); done
nice -n 19 cmake -S "$src" -B "$build" "${opts[@]}"
configure_s=$((SECONDS - start))

# 5. Build and install.
step "building with $jobs jobs"
start=$SECONDS
nice -n 19 cmake --build "$build" --parallel "$jobs"
build_s=$((SECONDS - start))
step "installing into $prefix"
nice -n 19 cmake --install "$build"

echo "$want_info" >"$info"
step "done: configure ${configure_s} s, build ${build_s} s"
