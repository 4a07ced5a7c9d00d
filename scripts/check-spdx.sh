#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every file of code the project wrote names its licence in one line that tools and packagers
# read, so that a file copied out of the repository still says under which terms it came. Code
# here is what a compiler, CMake or a shell reads: C++ (.cpp, .h, .hpp, .cc), CMake
# (CMakeLists.txt, .cmake), shell (.sh, the bash completion) and any other file that starts
# with "#!" (the CI entry point, the VMs' init scripts, the Debian maintainer scripts). Settings,
# layout and store files, the fuzz corpus, images, documents, package metadata and the licence
# texts are data or prose, and LICENSE with debian/copyright covers them.
#
# The line is a file's first, or its second after a "#!" line, in the language's comment:
#   // SPDX-License-Identifier: GPL-3.0-or-later      (C++)
#   # SPDX-License-Identifier: GPL-3.0-or-later       (CMake, shell, other "#!" scripts)
set -euo pipefail
cd "$(dirname "$0")/.."

identifier='SPDX-License-Identifier: GPL-3.0-or-later'

# Files that are code but not ours to license (generated, or kept from another project), each
# with its reason. None today; a third-party file keeps its own SPDX line.
exempt=()

is_exempt() {
  local entry
  for entry in "${exempt[@]}"; do
    [[ ${entry%% *} == "$1" ]] && return 0
  done
  return 1
}

# The comment a file's licence line is written in, or nothing when the file is not code.
comment_of() {
  case "$1" in
    *.cpp | *.h | *.hpp | *.cc) echo '//' ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh | *.bash-completion) echo '#' ;;
    *)
      # Read only the first two bytes: most files without a known name are data, some binary.
      if [[ $(head -c 2 -- "$1" | tr -d '\0') == '#!' ]]; then echo '#'; fi
      ;;
  esac
}

status=0
checked=0
declare -A seen
while IFS= read -r file; do
  [[ -f $file && ! -L $file ]] || continue
  comment=$(comment_of "$file")
  [[ -n $comment ]] || continue
  if is_exempt "$file"; then
    seen[$file]=1
    continue
  fi
  checked=$((checked + 1))
  expected="$comment $identifier"
  number=1
  if [[ $(head -c 2 -- "$file") == '#!' ]]; then number=2; fi
  actual=$(sed -n "${number}{s/\r\$//;p;q}" "$file")
  [[ $actual == "$expected" ]] && continue
  status=1
  elsewhere=$(grep -n -m1 'SPDX-License-Identifier:' "$file" || true)
  if [[ -z $elsewhere ]]; then
    echo "$file: lacks the licence line; put '$expected' at line $number" >&2
  elif [[ ${elsewhere#*:} == "$expected" ]]; then
    echo "$file:${elsewhere%%:*}: the licence line belongs at line $number" >&2
  else
    echo "$file:${elsewhere%%:*}: '${elsewhere#*:}' where line $number must be '$expected'" \
      "(a file not ours to license goes into exempt in $0, with the reason)" >&2
  fi
done < <(git ls-files)

for entry in "${exempt[@]}"; do
  [[ -n ${seen[${entry%% *}]:-} ]] || echo "note: the exempt file '${entry%% *}' is gone; drop it from $0" >&2
done

# The licence the lines name, as the FSF publishes it (Debian's copy is that text).
if [[ ! -f LICENSE ]] || ! head -n 2 LICENSE | grep -q 'GNU GENERAL PUBLIC LICENSE' ||
  ! head -n 2 LICENSE | grep -q 'Version 3, 29 June 2007'; then
  echo "LICENSE: must hold the GNU GPL version 3 (cp /usr/share/common-licenses/GPL-3 LICENSE)" >&2
  status=1
elif [[ -f /usr/share/common-licenses/GPL-3 ]] && ! cmp -s LICENSE /usr/share/common-licenses/GPL-3; then
  echo "LICENSE: differs from the FSF's text in /usr/share/common-licenses/GPL-3; copy it again" >&2
  status=1
fi

((status == 0)) && echo "Licence lines: all $checked source files of ours say GPL-3.0-or-later"
exit $status
