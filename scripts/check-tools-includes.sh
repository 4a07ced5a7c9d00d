#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The programs in tools/ are clients of the core, never part of it: whatever a second program
# needs lives in the core folder of its subsystem. So a header under tools/NAME/ is included only
# by that program itself, by its own tests (tests/krvctl/ for krvctl), and by the end-to-end
# test, which drives the virtual reader (tests/e2e/ for tools/virtual-reader/).
set -euo pipefail
cd "$(dirname "$0")/.."

# Exact "file header" pairs allowed, each with its reason (none today).
allowed=()

# The program folder under tools/ that `file` may include from, or nothing.
may_include() {
  case "$1" in
    tools/*/*)
      local rest=${1#tools/}
      echo "${rest%%/*}"
      ;;
    tests/krvctl/*) echo krvctl ;;
    tests/e2e/*) echo virtual-reader ;;
  esac
}

status=0
declare -A seen
while IFS= read -r file; do
  own=$(may_include "$file")
  while IFS= read -r hit; do
    [[ -n $hit ]] || continue
    header=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$hit")
    program=${header#tools/}
    program=${program%%/*}
    [[ -n $own && $program == "$own" ]] && continue
    if printf '%s\n' "${allowed[@]}" | grep -qxF "$file $header"; then
      seen["$file $header"]=1
      continue
    fi
    echo "$file:${hit%%:*}: includes $header, which belongs to the program in tools/$program" >&2
    status=1
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]tools/' "$file" || true)
done < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc')
for pair in "${allowed[@]}"; do
  [[ -n ${seen[$pair]:-} ]] || echo "note: the allowed include '$pair' is gone; drop it from $0" >&2
done
((status == 0)) && echo "tools/ headers: only in their own program and its tests"
exit $status
