#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# krvctl's bash completion and manual page held against krvctl itself: the completion offers
# exactly the commands its help lists and, for each command, exactly the options its parser
# accepts; the manual page names every one of them.
# Usage: KrvctlCompletionTest.sh KRVCTL COMPLETION MANPAGE
set -uo pipefail
krvctl=$(realpath "$1") completion=$(realpath "$2") manpage=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 2
# shellcheck source=/dev/null
source "$completion"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# What the completion offers for the words so far, the last being the one completed; sorted.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _krvctl 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort -u
}

# The commands as `krvctl --help` lists them, and `help`.
commands=$("$krvctl" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF {print $1}')
expected=$(printf '%s\nhelp\n' "$commands" | sort -u)
[[ $(offered krvctl "") == "$expected" ]] ||
  fail "commands offered: $(offered krvctl "" | tr '\n' ' '); krvctl --help lists: $(tr '\n' ' ' <<<"$expected")"

# Every option offered for any command, and every option the help texts name: an option left out
# of the completion altogether is tried as well.
offered_options=$(for c in $commands; do offered krvctl "$c" -; done | sort -u)
[[ -n $offered_options ]] || fail "no options offered at all"
help_options=$(for c in "" $commands; do "$krvctl" ${c:+"$c"} --help; done |
  grep -oE '(^|[][ (,|])--?[a-z][a-z-]*' | sed 's/^[][ (,|]//' | sort -u)
all_options=$(printf '%s\n%s\n' "$offered_options" "$help_options" | sed '/^$/d' | sort -u)

for c in $commands; do
  mine=$(offered krvctl "$c" -)
  for option in $all_options; do
    # Options are checked before the operands, so a missing file ends the run at once whatever
    # the option turns out to do; 1 is a value every option that takes one accepts.
    said=$(timeout 20 "$krvctl" --simulated state.json "$c" "$option" 1 no-such-file.map \
      </dev/null 2>&1)
    if grep -q "has no option\|Unknown command" <<<"$said"; then accepted=0; else accepted=1; fi
    if grep -qx -- "$option" <<<"$mine"; then offers=1; else offers=0; fi
    if ((accepted && !offers)); then fail "krvctl $c takes $option, which is not offered"; fi
    if ((!accepted && offers)); then fail "$option is offered for krvctl $c, which refuses it"; fi
  done
done

# The values of set-read-mode and the topics of help.
[[ $(offered krvctl set-read-mode "") == $'lock\nlock-off' ]] ||
  fail "set-read-mode offers $(offered krvctl set-read-mode "" | tr '\n' ' ')"
[[ $(offered krvctl help "") == "$(printf '%s\nsimulated\n' "$commands" | sort -u)" ]] ||
  fail "help offers $(offered krvctl help "" | tr '\n' ' ')"

# Settings files for write, layout files for --layout, state files for --simulated.
touch a.map b.MAP c.key d.json e.txt
mkdir folder
[[ $(offered krvctl write "") == $'a.map\nb.MAP\nfolder' ]] ||
  fail "write offers $(offered krvctl write "" | tr '\n' ' ')"
[[ $(offered krvctl write a.map --layout "") == $'c.key\nfolder' ]] ||
  fail "--layout offers $(offered krvctl write a.map --layout "" | tr '\n' ' ')"
[[ $(offered krvctl --simulated "") == $'d.json\nfolder' ]] ||
  fail "--simulated offers $(offered krvctl --simulated "" | tr '\n' ' ')"

# The manual page, its escapes undone, names every command and option.
page=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$manpage")
for word in $commands $all_options; do
  grep -q -- "$word" <<<"$page" || fail "the manual page does not name $word"
done

if ((failures)); then
  echo "$failures failures"
  exit 1
fi
echo "completion and manual page agree with krvctl: $(wc -w <<<"$commands") commands," \
  "$(wc -w <<<"$all_options") options"
