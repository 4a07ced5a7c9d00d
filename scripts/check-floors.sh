#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The core's folders stand on floors: a file includes only from its own folder and from the
# folders below it, so each folder can be read, tested and changed knowing only what is under it.
# The order is written once, in the developer's guide (its line "Floors, lowest first:"), and read
# from there. Above every core folder stand the window (app/) and the programs in tools/: they
# include the core, never each other (scripts/check-tools-includes.sh holds each program in
# tools/ to itself). Tests, benches and fuzz targets may include any of the core.
set -euo pipefail
cd "$(dirname "$0")/.."
guide=docs/developers-guide.md

line=$(grep -m1 '^Floors, lowest first:' "$guide" || true)
mapfile -t floors < <(grep -oE '`[a-z0-9]+`' <<<"$line" | tr -d '`')
if ((${#floors[@]} < 2)); then
  echo "$guide has no line \"Floors, lowest first: \`folder\` → \`folder\` ...\"" >&2
  exit 1
fi
declare -A floor_of
for i in "${!floors[@]}"; do
  [[ -d ${floors[$i]} ]] || {
    echo "$guide names the floor ${floors[$i]}/, which does not exist" >&2
    exit 1
  }
  floor_of[${floors[$i]}]=$i
done
top=${#floors[@]}

# The floor of a file, or nothing for a file outside the core, the window and the programs.
floor_of_file() {
  local folder=${1%%/*}
  case "$folder" in
    app | tools) echo "$top" ;;
    *) echo "${floor_of[$folder]:-}" ;;
  esac
}

status=0
while IFS= read -r file; do
  own=$(floor_of_file "$file")
  [[ -n $own ]] || continue
  own_folder=${file%%/*}
  while IFS= read -r hit; do
    [[ -n $hit ]] || continue
    header=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$hit")
    folder=${header%%/*}
    [[ $header == */* && $folder != "$own_folder" ]] || continue
    if [[ $folder == app || $folder == tools ]]; then
      echo "$file:${hit%%:*}: includes $header: app/ and tools/ are clients of the core and never include each other" >&2
      status=1
      continue
    fi
    theirs=${floor_of[$folder]:-}
    if [[ -z $theirs ]]; then
      echo "$file:${hit%%:*}: includes $header from $folder/, which is no floor of $guide" >&2
      status=1
    elif ((theirs > own)); then
      echo "$file:${hit%%:*}: includes $header: $folder/ stands above $own_folder/ (floors, lowest first: ${floors[*]})" >&2
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' "$file" || true)
done < <(git ls-files '*.cpp' '*.h')
((status == 0)) && echo "floors: every include looks down (${floors[*]}, then app and tools)"
exit $status
