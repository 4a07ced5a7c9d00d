#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Qt belongs to the window: only files under a folder named app/ (the utility itself, and the
# tests and benches of it in tests/app/ and bench/app/) may include a Qt header. Everything else
# is the Qt-free core that the command-line tool, the virtual reader and the tests share.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
  case "/$file" in */app/*) continue ;; esac
  if hits=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]+|Qt[A-Za-z]*/)' "$file"); then
    while IFS= read -r hit; do echo "$file:$hit: Qt header outside app/" >&2; done <<<"$hits"
    status=1
  fi
done < <(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc')
((status == 0)) && echo "Qt headers: only under app/"
exit $status
