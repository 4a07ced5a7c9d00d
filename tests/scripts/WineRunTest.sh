#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows tests' emulator starts a program again only when it never started: a run that
# printed anything keeps its status, and a silent failure is tried three times, no more.
# Usage: WineRunTest.sh PATH_TO_wine-run.sh
set -uo pipefail
runner=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/krv-wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# A stand-in loader: the Nth start does what line N of its script file says.
cat >"$work/loader" <<'LOADER'
#!/usr/bin/env bash
count_file=$(dirname "$0")/count
n=$(($(cat "$count_file" 2>/dev/null || echo 0) + 1))
echo "$n" >"$count_file"
eval "$(sed -n "${n}p" "$(dirname "$0")/script")"
LOADER
chmod +x "$work/loader"

# name | what each start does, one per line | status expected | starts expected | text expected
check() {
  local name=$1 script=$2 want_status=$3 want_starts=$4 want_text=$5 out status starts
  printf '%b\n' "$script" >"$work/script"
  rm -f "$work/count"
  out=$(bash "$runner" "$work/loader" program.exe --flag 2>&1)
  status=$?
  starts=$(cat "$work/count")
  if [[ $status != "$want_status" || $starts != "$want_starts" || $out != *"$want_text"* ]]; then
    echo "FAIL $name: status $status (want $want_status), starts $starts (want $want_starts), output: $out"
    failures=$((failures + 1))
  fi
}

check "passes first time" 'echo "[ PASSED ] $*"; exit 0' 0 1 "[ PASSED ] program.exe --flag"
check "a test that failed is not run again" 'echo "[ FAILED ]"; exit 1\nexit 0' 1 1 "[ FAILED ]"
check "a failure said on stderr stands" 'echo broken >&2; exit 3\nexit 0' 3 1 broken
check "a silent failure then a start" 'exit 5\necho ran; exit 0' 0 2 ran
check "silent passes are not retried" 'exit 0\nexit 1' 0 1 ""
check "Wine's own start failure then a start" \
  'printf "Application could not be started, or no application associated with the specified file.\\nShellExecuteEx failed: Internal error.\\n\\n" >&2; exit 1\necho ran; exit 0' \
  0 2 ran
check "Wine's start failure on standard output then a start" \
  'printf "Application could not be started, or no application associated with the specified file.\\nShellExecuteEx failed: Internal error.\\n"; exit 1\necho ran; exit 0' \
  0 2 ran
check "the program's words beside Wine's stand" \
  'printf "ShellExecuteEx failed: Internal error.\\nassertion failed\\n" >&2; exit 1\nexit 0' 1 1 \
  "assertion failed"
check "three silent failures end it" 'exit 5\nexit 6\nexit 7\nexit 0' 7 3 "attempt 3 of 3"

if ((failures)); then exit 1; fi
echo "wine-run.sh: all cases passed"
