#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs inside the Wine VM, as root on the overlay over the host's system (tests/wine-vm/init):
# krvctl.exe of the 64-bit and the 32-bit build against the virtual reader through Wine's HID
# stack, which reaches the kernel's hidraw, and then the 32-bit test build's tests, unless all of
# them already passed on the host's own Wine.
# Usage: checks.sh SETTINGS. SETTINGS (written by .ci/wine-vm.sh) names the builds, the virtual
# reader, the unpacked udev and the test selection. The result line goes to /results/result.
set -uo pipefail
# shellcheck disable=SC1090
. "$1"

result=/results/result
work=/root/krv
mkdir -p "$work"
log() { echo "wine-vm: $*"; }
fail() {
  log "FAIL: $1"
  echo "FAIL: $1" >"$result"
  cp "$work"/*.log /results/ 2>/dev/null
  wineserver -k >/dev/null 2>&1
  exit 1
}
now() { cut -d' ' -f1 /proc/uptime; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.0f", b - a }'; }

# udevd, from the unpacked package: without it Wine sees only the HID devices present when its
# bus starts, and never one that goes away or comes back.
# The host's /bin and /lib are links into /usr: they must stay links.
tar -C "$udev_root" --exclude=./.unpacked -cf - . | tar -C / -xf - --keep-directory-symlink ||
  fail "cannot copy udev into the VM's system"
# systemd's tools refuse to work in a chroot unless told to.
export SYSTEMD_IGNORE_CHROOT=1
/lib/systemd/systemd-udevd --daemon || fail "systemd-udevd did not start"
udevadm trigger --action=add && udevadm settle --timeout=30 || fail "udevadm trigger/settle failed"

cd "$work" || fail "no work folder"
journal=$work/journal
firmware="KRV WINE-VM 3.14 virtual"
start_text="Wine-VM"

# A reader plugs in as a process; stopping the process unplugs it.
other_pid=
reader_pid=
plug_other() {
  "$virtual_reader" --vendor 1234 --product 5678 --name "other HID device" \
    --firmware "NOT THE READER" >>"$work/other.log" 2>&1 &
  other_pid=$!
}
plug_reader() {
  "$virtual_reader" --firmware "$firmware" --string "0=$start_text" --journal "$journal" \
    >>"$work/reader.log" 2>&1 &
  reader_pid=$!
}
unplug() {
  local pid=$1
  kill "$pid" && wait "$pid"
}

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

started=$(now)
# The prefix is made here, where 32-bit programs run: one made on the host lacks its 32-bit part.
mkdir -p "$WINEPREFIX"
# On a busy machine the first program gives up waiting for the new prefix after 5 minutes ("boot
# event wait timed out", status 53) while wineboot goes on making it: what counts is that the
# prefix is complete once every Wine process has ended, which the probe below checks.
boot_status=0
WINEDEBUG=err+all,fixme-all wine wineboot -i </dev/null >"$work/wineboot.log" 2>&1 || boot_status=$?
wineserver -w
[[ $boot_status -eq 0 ]] || log "wine wineboot -i ended with status $boot_status after $(since "$started") s; its work went on"
probe=0
wine 'C:\windows\syswow64\cmd.exe' /c exit 7 </dev/null >/dev/null 2>&1 || probe=$?
[[ $probe -eq 7 ]] || fail "the prefix cannot run 32-bit programs (probe ended with $probe)"
# Wine tries only its SDL bus by default and, without SDL, never starts the one that turns hidraw
# nodes into HID devices.
wine reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' /t REG_DWORD \
  /d 0 /f </dev/null >/dev/null 2>&1 || fail "cannot set winebus's Enable SDL"
wineserver -k
wineserver -w
# Started before any checked program, so that Wine's helpers hold no program's output pipe.
wineserver -p
wine wineboot </dev/null >/dev/null 2>&1
log "prefix with its 32-bit part and the hidraw bus: $(since "$started") s"

# ctl PROGRAM ARGS...: runs krvctl.exe; its output (CR removed) in $out, its status in $got.
ctl() {
  local program=$1
  shift
  out=$(wine "$program" "$@" </dev/null 2>&1 | tr -d '\r')
  got=${PIPESTATUS[0]}
  printf '$ krvctl.exe %s  [%s]\n%s\n' "$*" "$got" "$out" >>"$work/commands.log"
}
# expect WHAT STATUS TEXT PROGRAM ARGS...: the command ends with STATUS and says TEXT.
expect() {
  local what=$1 status=$2 text=$3
  shift 3
  ctl "$@"
  [[ $got -eq $status ]] || fail "$arch: $what: status $got, not $status: $out"
  grep -qiF -- "$text" <<<"$out" || fail "$arch: $what: no \"$text\" in: $out"
}
# wait_for_status WHAT STATUS PROGRAM ARGS...: repeats the command until it ends with STATUS, for
# up to 30 s (udevd and Wine's bus take a few seconds to pass a plug or an unplug on).
wait_for_status() {
  local what=$1 status=$2 from
  shift 2
  from=$(now)
  while :; do
    ctl "$@"
    [[ $got -eq $status ]] && return 0
    [[ $(since "$from") -lt 30 ]] || fail "$arch: $what: still status $got after 30 s: $out"
    sleep 1
  done
}

reader_ids='vid_0d3a&pid_001b'
cr=$'\r'
hex_of() { printf %s "$1" | od -An -tx1 -v | tr -d ' \n'; }
journal_lines() { [[ -f $journal ]] && wc -l <"$journal" || echo 0; }
# The journal's entries after line N.
journal_since() { tail -n +"$(($1 + 1))" "$journal"; }

# Before the reader: how many HID interfaces Wine shows without and with the other device, so
# that the search is seen passing over a real device that is not the reader.
arch=win64
exe64=$win64/tools/krvctl/krvctl.exe
exe32=$win32/tools/krvctl/krvctl.exe
[[ -f $exe64 && -f $exe32 ]] || fail "no krvctl.exe in $win64 or $win32"
interfaces_count() { sed -n 's/.*none of the \([0-9]*\) HID interfaces.*/\1/p' <<<"$out"; }
ctl "$exe64" info
[[ $got -eq 3 ]] || fail "win64: info without any reader: status $got: $out"
alone=$(interfaces_count)
[[ -n $alone ]] || alone=0
plug_other
from=$(now)
while :; do
  ctl "$exe64" info
  [[ $got -eq 3 && $(interfaces_count) == $((alone + 1)) ]] && break
  [[ $(since "$from") -lt 30 ]] ||
    fail "win64: Wine never showed the other HID device (Wine's own: $alone): status $got: $out"
  sleep 1
done
log "HID interfaces without a reader: $alone of Wine's own, $((alone + 1)) with the other device plugged in"
plug_reader

# check_program ARCH EXE: list, info, read, write, verify; then unplug and replug.
check_program() {
  arch=$1
  local exe=$2 begin mark reader_path
  begin=$(now)
  wait_for_status "the reader plugged in" 0 "$exe" list
  [[ $(grep -c . <<<"$out") -eq 1 ]] || fail "$arch: list shows more than the reader: $out"
  grep -qiF "$reader_ids" <<<"$out" || fail "$arch: list does not show the reader's IDs: $out"
  grep -q '  ready$' <<<"$out" || fail "$arch: list does not find the reader ready: $out"
  grep -qi 'vid_1234' <<<"$out" && fail "$arch: list shows the other device: $out"
  reader_path=${out%%  *}

  expect "info" 0 "$reader_path  $firmware" "$exe" info

  expect "read -o" 0 "" "$exe" read -o "$arch-read.map"
  # Settings files have Windows line ends.
  grep -qx "PP:$start_text$cr" "$arch-read.map" ||
    fail "$arch: read -o: no PP:$start_text in $(head -c 300 "$arch-read.map")"

  # The changed file: a prefix text of this program's own and a longer track 2.
  local text="PP from $arch"
  sed "s/^PP:.*$cr\$/PP:$text$cr/; s/^TK2Len:37$cr\$/TK2Len:40$cr/" "$arch-read.map" >"$arch-write.map"
  grep -qx "TK2Len:40$cr" "$arch-write.map" || fail "$arch: the read file has no TK2Len:37"
  expect "write --dry-run" 0 "" "$exe" write "$arch-write.map" --dry-run
  grep -E '^[0-9a-f]{262}$' <<<"$out" >"$arch-expected" ||
    fail "$arch: write --dry-run printed no reports"
  [[ $(wc -l <"$arch-expected") -eq 18 ]] || fail "$arch: write --dry-run: $(wc -l <"$arch-expected") reports, not 18"
  # String 0 as the reader must get it: report ID 0, command 0x40, string 0, length, the text.
  local string0
  string0=$(printf '004000%02x%s' "${#text}" "$(hex_of "$text")")
  grep -q "^$string0" "$arch-expected" || fail "$arch: write --dry-run has no string 0 $string0"

  mark=$(journal_lines)
  expect "write" 0 "$reader_path  written" "$exe" write "$arch-write.map"
  # What reached the reader, report for report, is what the program meant to send: the journal
  # holds each report as the reader got it, without the report ID that Windows sends before it.
  journal_since "$mark" >"$arch-journal"
  sed 's/^00/set /' "$arch-expected" >"$arch-expected-journal"
  if ! diff "$arch-expected-journal" "$arch-journal" >"$arch-journal.diff"; then
    fail "$arch: the reader got other reports than write --dry-run lists: $(head -c 600 "$arch-journal.diff")"
  fi

  expect "verify" 0 "agrees with $arch-write.map" "$exe" verify "$arch-write.map"
  expect "read back" 0 "TK2Len:40" "$exe" read
  grep -qx "PP:$text" <<<"$out" || fail "$arch: read after write: no PP:$text"

  unplug "$reader_pid"
  wait_for_status "the reader unplugged" 3 "$exe" info
  grep -q "No reader found: none of the $((alone + 1)) HID interfaces" <<<"$out" ||
    fail "$arch: info without the reader: $out"
  local unplugged=${out#krvctl: }

  plug_reader
  wait_for_status "the reader plugged in again" 0 "$exe" info
  grep -qF "$firmware" <<<"$out" || fail "$arch: info after replug: $out"
  findings+=("$arch: list found the reader ($reader_ids) among $((alone + 2)) HID interfaces, info \"$firmware\", read -o, write (18 reports byte-exact at the reader), verify agree; unplugged: status 3 \"${unplugged%%:*}\"; replugged: found again ($(since "$begin") s)")
  log "${findings[-1]}"
}

findings=()
check_program win64 "$exe64"
check_program win32 "$exe32"

if [[ ${run_tests:-yes} == no ]]; then
  wineserver -k
  echo "PASS: ${findings[0]}; ${findings[1]}; 32-bit tests: $tests_scope" >"$result"
  exit 0
fi

# The 32-bit tests, with no device attached: some tests assume Wine's own devices only.
unplug "$reader_pid"
unplug "$other_pid"
arch=win32-tests
from=$(now)
while :; do
  ctl "$exe64" info
  [[ $got -eq 3 && $(interfaces_count) == "$alone" ]] && break
  [[ $(since "$from") -lt 30 ]] || fail "Wine still shows the unplugged devices after 30 s: $out"
  sleep 1
done
tests_from=$(now)
ctest_args=(--output-on-failure --timeout 300 -j "$jobs")
[[ -n $tests_regex ]] && ctest_args+=(-R "$tests_regex")
(cd "$win32" && ctest "${ctest_args[@]}") >"$work/ctest.log" 2>&1
ctest_status=$?
cp "$work/ctest.log" /results/ctest-win32.log
summary=$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$work/ctest.log" | tail -1)
cp "$work"/*.log /results/ 2>/dev/null
[[ $ctest_status -eq 0 && -n $summary ]] ||
  fail "32-bit tests: ${summary:-ctest did not finish} (see ctest-win32.log): $(grep -E '\(Failed|\(Timeout|\*\*\*' "$work/ctest.log" | head -5 | tr '\n' ' ')"
wineserver -k
echo "PASS: ${findings[0]}; ${findings[1]}; 32-bit tests ($tests_scope): $summary, in $(since "$tests_from") s" >"$result"
