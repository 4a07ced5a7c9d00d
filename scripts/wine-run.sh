#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ctest's emulator for the Windows builds: wine-run.sh LOADER PROGRAM [ARGUMENT...]
#
# On a busy host Wine now and then fails to start a program at all: the loader ends at once with
# a status other than 0, and the program never printed a word (every test program prints before
# it tests anything), or only Wine's own word that it could not start it ("Application could not
# be started, ..." and "ShellExecuteEx failed: ..."). Such a start is tried again, up to three
# times in all, and said so on the error output. A program that printed anything has run, and
# its status stands: a test that failed is never run a second time.
set -uo pipefail

if (($# < 2)); then
  echo "usage: wine-run.sh LOADER PROGRAM [ARGUMENT...]" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/krv-wine-run.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
# The error output goes through a named pipe rather than a process substitution: the Wine VM's
# system has no /dev/fd, which bash needs for those.
mkfifo "$work/errors" || exit 2

for attempt in 1 2 3; do
  # Streamed as it comes, so that a test ctest stops for its time shows how far it got, and kept
  # apart: test discovery reads the list of tests from the output alone. Both copies are whole
  # before they are looked at: the pipeline waits for the output's tee, `wait` for the errors'.
  tee "$work/errors-$attempt" <"$work/errors" >&2 &
  errors_tee=$!
  {
    "$@" </dev/null 2>"$work/errors"
    echo $? >"$work/status"
  } | tee "$work/printed-$attempt"
  wait "$errors_tee"
  status=$(<"$work/status")
  # The program's own words, on either output: everything but Wine's start failure, which Wine
  # writes to standard output.
  cat "$work/printed-$attempt" "$work/errors-$attempt" |
    grep -v -e '^Application could not be started, or no application associated with the specified file\.' \
      -e '^ShellExecuteEx failed: ' -e '^[[:space:]]*$' >"$work/own-words"
  if [[ $status == 0 || -s $work/own-words ]]; then
    exit "$status"
  fi
  echo "wine-run.sh: $2 did not start (status $status, nothing of its own printed); attempt $attempt of 3" >&2
  sleep 1
done
exit "$status"
