#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows programs against a real kernel HID device, and the 32-bit Windows tests, in the
# end-to-end VM: boots the kernel .ci/e2e.sh unpacked with this machine's own system shared
# read-only under a tmpfs overlay, so Wine and the Windows builds are there as on the host; the
# VM's kernel has uhid for the virtual reader and, unlike this machine's, runs 32-bit programs.
# There (tests/wine-vm/checks.sh) krvctl.exe of the 64-bit and the 32-bit build lists, reads,
# writes and verifies the virtual reader through Wine's HID stack, which the reader's journal
# checks byte for byte, and sees it unplugged and plugged in again; then the 32-bit test build's
# tests run. Prints "wine-vm: PASS: ..." or "wine-vm: FAIL: reason" and the stage's time.
#
# Environment:
#   KRV_E2E_DIR        .ci/e2e.sh's work folder, with its unpacked kernel and its virtual reader
#                      (default: build-e2e); this stage works in its wine-vm subfolder.
#   KRV_WIN_BUILD_DIR  .ci/windows.sh's build folder, with win64 and win32 (default: build-win).
#   KRV_WINE_VM_TESTS  which 32-bit tests run: "selected" (default; the Windows backend, the
#                      reader search, the registry store and the console password) or "all".
#                      With "selected", none run where .ci/windows.sh already ran all of them
#                      on this machine's own Wine and they passed (its host-tests-passed.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
e2e=${KRV_E2E_DIR:-$root/build-e2e}
builds=${KRV_WIN_BUILD_DIR:-$root/build-win}
tests=${KRV_WINE_VM_TESTS:-selected}
work=$e2e/wine-vm
started=$(date +%s)

verdict() {
  echo "wine-vm: $1 ($(($(date +%s) - started)) s)"
}
stage() {
  current=$1
  echo "== wine-vm: $1"
}
trap 'verdict "FAIL: the $current stage failed"' ERR

# Every 32-bit test runs each test case as a Wine process of its own, about 8 s each under the
# VM's software emulation on a busy machine: all of them would take about 40 minutes. The selection keeps the tests of
# what differs between 32-bit and 64-bit Windows (structure sizes, handles, registry and console
# calls) and leaves out the core's and krvctl's tests of reports, files and texts, which the
# 64-bit build runs on the host.
selected='^WineSearchSmoke$|^([A-Za-z]+/)?(InterfacePathIdsTest|WindowsDirectory|WindowsErrorText|ReaderSearchTest|RejectedInterfaceTest|MatchReaderIdsTest|WindowsSearchTest|WindowsStoreTest|BadStoreValueTest|SystemStoreFile|UserStoreRegistry|WindowWrittenStores|WindowsRememberedLayoutTest|WindowsConsolePasswordTest|InterruptedPromptTest)[.]|^KrvctlTest[.]ADeviceThatIsNotAttachedIsNotFound$'
host_tests_record=$builds/win32/host-tests-passed.txt
case "$tests" in
  selected)
    tests_regex=$selected tests_scope="selected: the Windows backend, search, store and console password"
    if [[ -s $host_tests_record ]]; then
      tests_regex='' tests_scope="none here: all of them passed on this machine's Wine ($(cat "$host_tests_record"))"
    fi
    ;;
  all) tests_regex='' tests_scope="all" ;;
  *)
    echo "KRV_WINE_VM_TESTS must be selected or all, not '$tests'" >&2
    exit 2
    ;;
esac

stage packages
bash scripts/deps.sh vm
for tool in wine wineserver ctest; do
  command -v "$tool" >/dev/null || { verdict "FAIL: no $tool (scripts/deps.sh test installs it)"; exit 1; }
done

stage inputs
kernel=$(ls -d "$e2e"/kernel/linux-image-* 2>/dev/null | head -n1)
if [[ -z $kernel || ! -f $kernel/.unpacked ]]; then
  verdict "FAIL: no unpacked kernel in $e2e: .ci/e2e.sh runs first"
  exit 1
fi
version=$(ls "$kernel/lib/modules")
virtual_reader=$(sed -n '1p' "$e2e/cmake/e2e-image-programs.txt" 2>/dev/null || true)
if [[ -z $virtual_reader || ! -x $virtual_reader ]]; then
  verdict "FAIL: no virtual reader built in $e2e: .ci/e2e.sh runs first"
  exit 1
fi
for arch in win64 win32; do
  if [[ ! -f $builds/$arch/tools/krvctl/krvctl.exe ]]; then
    verdict "FAIL: no $builds/$arch/tools/krvctl/krvctl.exe: .ci/windows.sh runs first"
    exit 1
  fi
done

stage udev
# udev is unpacked, not installed: installing it would start it on this machine. The VM copies
# it into its overlay. Its version is the one of this machine's libudev and systemd libraries.
udev_root=$work/udev
if [[ ! -f $udev_root/.unpacked ]]; then
  rm -rf "$udev_root" "$work/download"
  mkdir -p "$udev_root" "$work/download"
  wanted=$(dpkg-query -W -f='${Version}' libudev1 2>/dev/null || true)
  (cd "$work/download" && { apt-get download -q "udev=$wanted" 2>/dev/null || apt-get download -q udev; })
  dpkg-deb -x "$work"/download/udev_*.deb "$udev_root"
  rm -rf "$work/download"
  touch "$udev_root/.unpacked"
fi

stage image
image=$work/image
rm -rf "$image"
mkdir -p "$image"/{bin,dev,proc,sys,lib/modules}
cp /bin/busybox "$image/bin/busybox"
# virtio and 9p for the shares, overlay for the writable system, uhid and hid-generic for the
# readers' hidraw nodes; dependencies first, as depmod orders them.
modprobe -d "$kernel" -S "$version" --show-depends -a virtio_pci 9pnet_virtio 9p overlay uhid \
  hid-generic | awk '$1 == "insmod" && !seen[$2]++ {print $2}' |
  while read -r module; do
    cp "$module" "$image/lib/modules/"
    basename "$module" >>"$image/lib/modules/load.order"
  done
echo "modules: $(tr '\n' ' ' <"$image/lib/modules/load.order")"
install -m 755 tests/wine-vm/init "$image/init"
(cd "$image" && find . | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) | gzip -9 >"$work/initramfs.cpio.gz"

results=$work/results
rm -rf "$results"
mkdir -p "$results"
cat >"$results/settings" <<EOF
checks='$root/tests/wine-vm/checks.sh'
win64='$(cd "$builds/win64" && pwd)'
win32='$(cd "$builds/win32" && pwd)'
virtual_reader='$virtual_reader'
udev_root='$udev_root'
tests_regex='$tests_regex'
tests_scope='$tests_scope'
run_tests=$([[ $tests_scope == none* ]] && echo no || echo yes)
jobs=2
EOF

stage boot
# Software emulation only (the KVM here cannot boot a stock kernel), and QEMU's default CPU
# model: with -cpu max every Wine process dies of a kernel oops. 4 GB: the Wine prefix lives in
# the overlay's tmpfs. Two processors let the tests run two at a time.
limit=$([[ $tests == all ]] && echo 3600 || echo 1800)
set +e
timeout "$limit" qemu-system-x86_64 -accel tcg -m 4096 -smp 2 \
  -kernel "$kernel/boot/vmlinuz-$version" -initrd "$work/initramfs.cpio.gz" \
  -append "console=ttyS0 panic=-1 quiet" -nographic -no-reboot \
  -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
  -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
  -fsdev local,id=results,path="$results",security_model=none \
  -device virtio-9p-pci,fsdev=results,mount_tag=results </dev/null | tr -d '\r' |
  tee "$work/console.log"
qemu_status=${PIPESTATUS[0]}
set -e

result=$(cat "$results/result" 2>/dev/null || true)
if [[ $result == PASS:* ]]; then
  verdict "$result"
  exit 0
fi
if [[ -z $result ]]; then
  [[ $qemu_status -eq 124 ]] && result="the VM did not finish within $limit s" ||
    result="no result from the VM (qemu exit status $qemu_status)"
fi
verdict "FAIL: ${result#FAIL: } (logs in $results)"
exit 1
