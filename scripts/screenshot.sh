#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the README's picture of the window: the real program on a simulated reader under Xvfb,
# with a scratch program folder and per-user store so that nothing of the operator's is used.
# Usage: scripts/screenshot.sh [BUILD_DIR] [OUTPUT.png]   (QT_SCALE_FACTOR may be set)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-docs/window.png}
missing=()
for tool in Xvfb:xvfb import:imagemagick; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if ((${#missing[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi
[[ -x $build/app/krvconfig && -x $build/tools/krvctl/krvctl ]] ||
  { cmake -S . -B "$build" >/dev/null && cmake --build "$build" --target krvconfig krvctl -j"$(nproc)"; }

scratch=$(mktemp -d)
trap 'kill "${xvfb_pid:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/program" "$scratch/config"
cp "$build/app/krvconfig" "$scratch/program/"
cat >"$scratch/state.json" <<'JSON'
{"readers": [{"path": "sim:reader", "firmware": "KRV-SIM V1.00",
              "strings": ["ACME", "\r\n", "", "", "", "", "", "", "OK", "NG",
                          "E1", "E2", "", "\u00010000"]}]}
JSON
# The layout file as an installed utility would name it, rather than the scratch folder.
printf '[KeyCode]\nFile=/usr/share/krvconfig/germany.key\n' >"$scratch/config/USB.ini"
# The default settings file holds what the simulated reader holds, as a fresh installation would.
"$build/tools/krvctl/krvctl" --simulated "$scratch/state.json" read -o "$scratch/program/KRV_default.Map"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
xvfb_pid=$!
sleep 1
DISPLAY=$display XDG_CONFIG_HOME=$scratch/config timeout 20 \
  "$scratch/program/krvconfig" --simulated "$scratch/state.json" &
app_pid=$!
sleep 4
mkdir -p "$(dirname "$out")"
DISPLAY=$display import -window root -trim "$out"
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
echo "$out"
