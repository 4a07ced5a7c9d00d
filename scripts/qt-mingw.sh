#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Provides a static Qt for 64-bit Windows (MinGW-w64) and prints its prefix as the last line of
# standard output; progress goes to standard error.
#
# The prefix is a cache folder outside the clone, named by the Qt version and the hash of the
# recipe (scripts/qt-mingw-recipe.sh --describe: source version, target and configure options),
# so a change to the recipe never picks up a copy built the old way. To fill it:
#   1. a ready-made copy in ../shared/qt-mingw/ beside the clone is used when its checksum matches
#      SHA256SUMS there and the build record inside it is this recipe's; otherwise
#   2. the recipe builds it from Debian's qt6-base source (30 to 50 minutes on 2 cores).
#
# Environment (all optional):
#   KRV_CACHE           cache root (default ${XDG_CACHE_HOME:-$HOME/.cache}/krv)
#   KRV_QT_MINGW_COPY   folder holding a ready-made copy (default ../shared/qt-mingw from the
#                       repository root)
#   KRV_QT_MINGW_BUILD  never: fail instead of building from source when no copy fits
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
recipe=$repo/scripts/qt-mingw-recipe.sh
copy_dir=${KRV_QT_MINGW_COPY:-$(dirname "$repo")/shared/qt-mingw}
tarball_name=qt6-base-6.4.2-x86_64-w64-mingw32-static.tar.xz
cache_root=${KRV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/krv}

say() { echo "qt-mingw: $*" >&2; }

description=$(bash "$recipe" --describe)
version=$(head -1 <<<"$description" | awk '{print $2}')
upstream=${version#*:}
upstream=${upstream%-*}
upstream=${upstream%%+*}
hash=$(sha256sum <<<"$description" | cut -c1-16)
prefix=$cache_root/qt-mingw-$upstream-$hash
marker=$prefix/.krv-complete

if [[ -f $marker ]]; then
  say "Qt $version for Windows already in $prefix"
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache_root"

# The record a copy carries, with its own prefix shown as @PREFIX@, as --describe shows it.
normalised_record() {
  local record=$1 old
  old=$(sed -n 's/^-DCMAKE_INSTALL_PREFIX=//p' <<<"$record")
  if [[ -z $old ]]; then
    echo "$record"
  else
    echo "${record//"$old"/@PREFIX@}"
  fi
}

# Unpacks the ready-made copy when it is intact and built by this recipe; returns 1 otherwise.
use_copy() {
  local tarball=$copy_dir/$tarball_name sums=$copy_dir/SHA256SUMS
  if [[ ! -f $tarball || ! -f $sums ]]; then
    say "no ready-made copy in $copy_dir"
    return 1
  fi
  say "verifying $tarball"
  local expected actual
  expected=$(awk -v f="$tarball_name" '$2 == f || $2 == "*" f {print $1}' "$sums")
  actual=$(sha256sum "$tarball" | cut -d' ' -f1)
  if [[ -z $expected || $expected != "$actual" ]]; then
    say "checksum of $tarball_name does not match SHA256SUMS: not used"
    return 1
  fi
  local record
  record=$(tar -xJOf "$tarball" qt-mingw64/qt-mingw-build-info.txt 2>/dev/null) || {
    say "the copy has no build record: not used"
    return 1
  }
  if [[ $(normalised_record "$record") != "$description" ]]; then
    say "the copy was built with another version or other options: not used"
    return 1
  fi
  local old
  old=$(sed -n 's/^-DCMAKE_INSTALL_PREFIX=//p' <<<"$record")
  say "unpacking into $prefix"
  local tmp
  tmp=$(mktemp -d "$cache_root/.unpack.XXXXXX")
  tar -xJf "$tarball" -C "$tmp"
  # The few text files that name the folder the copy was built in (the toolchain file Qt
  # chain-loads by default, its build record) now name the cache folder.
  grep -rlI --null -F "$old" "$tmp/qt-mingw64" | xargs -0 -r sed -i "s|$old|$prefix|g"
  rm -rf "$prefix"
  mv "$tmp/qt-mingw64" "$prefix"
  rmdir "$tmp"
  return 0
}

start=$SECONDS
if ! use_copy; then
  if [[ ${KRV_QT_MINGW_BUILD:-} == never ]]; then
    say "no usable copy and KRV_QT_MINGW_BUILD=never"
    exit 1
  fi
  say "building Qt $version for Windows from Debian's source (30 to 50 minutes on 2 cores)"
  QT_MINGW_WORK=$cache_root/qt-mingw-work-$hash bash "$recipe" "$prefix" >&2
  say "the source and build tree stay in $cache_root/qt-mingw-work-$hash for a quicker rebuild"
fi
[[ -f $prefix/lib/cmake/Qt6/qt.toolchain.cmake ]] || {
  say "no Qt in $prefix after all"
  exit 1
}
touch "$marker"
say "Qt $version for Windows ready in $prefix ($((SECONDS - start)) s)"
echo "$prefix"
