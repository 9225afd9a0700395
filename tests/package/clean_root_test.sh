#!/usr/bin/env bash
# The Debian package as a user installs it: a clean Debian 12 root made by
# debootstrap, `apt-get install ./PACKAGE` in it, its programs and files,
# then its qzflash run from that root in the test sandbox against the
# stand-in (in_root.sh, installed_session.py), and its removal: nothing of
# it left behind and nothing else touched.
# Needs root (through sudo as another user) and Debian's mirror ($QZ_DEBIAN_MIRROR, http://deb.debian.org/debian)
# for debootstrap and apt-get, which run outside the sandbox; the root lives
# in build/clean-root/ while the test runs.
#   clean_root_test.sh PACKAGE.deb VERSION ARTIFACTS
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

if [ "${1:-}" != --inside ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "clean_root_test: debootstrap and chroot need root, so this test runs through sudo"
    exec sudo --preserve-env env PATH="$PATH" "$0" "$@"
  fi
  mkdir -p "$repo/build/clean-root"
  root=$(mktemp -d "$repo/build/clean-root/root.XXXXXX")
  # Its mounts live in a mount namespace of its own, gone when it ends: only
  # then is the root removed, so nothing mounted in it can be reached.
  unshare -m --propagation private -- "$0" --inside "$root" "$@"
  status=$?
  rm -rf --one-file-system "$root"
  # What it made belongs to the user who asked for it.
  [ -z "${SUDO_UID:-}" ] || chown -R "$SUDO_UID:$SUDO_GID" "$repo/build/clean-root" "$(dirname "$3")"
  exit $status
fi
root=$2 deb=$(realpath "$3") version=$4 artifacts=$5
mirror=${QZ_DEBIAN_MIRROR:-http://deb.debian.org/debian}
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1)); fi
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
started=$SECONDS
step() { echo "== $1 ($((SECONDS - started)) s)"; }

step "debootstrap bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -n 20 "$root.log"; rm -f "$root.log"; echo "FAILED: debootstrap"; exit 1; }
rm -f "$root.log"
# The root a mount point of its own, as a system's root is: bubblewrap
# (WebKit's sandbox) cannot pivot out of a root that is not.
mount --bind "$root" "$root" && mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
  mount --rbind /sys "$root/sys" || { echo "FAILED: cannot mount the root, /proc, /dev and /sys"; exit 1; }
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$(dirname "$artifacts")"
cp "$deb" "$root/tmp/"

step "apt-get install ./$(basename "$deb")"
in_root apt-get update -qq >/dev/null
in_root apt-get install -y -qq "/tmp/$(basename "$deb")" >"$artifacts.apt.log" 2>&1
check "apt-get install ./$(basename "$deb") (log: $artifacts.apt.log)" 0 $?
rm -f "$root/tmp/$(basename "$deb")"
check "installed, at its version" "install ok installed $version" "$(in_root dpkg-query -W -f='${Status} ${Version}' qzflash)"
check "nothing missing for apt" 0 "$(in_root apt-get check >/dev/null 2>&1; echo $?)"
check "every library of the programs is there" "" "$(in_root ldd /usr/bin/qzflash /usr/bin/qzflash-cli | grep 'not found')"
check "WebKitGTK, which qzflash opens at run time, is there" 1 "$(in_root ldconfig -p | grep -c 'libwebkitgtk-6\.0\.so\.4 ')"
check "qzflash-cli --version" "qzflash-cli $version" "$(in_root qzflash-cli --version)"
check "the menu entry starts the installed program" /usr/bin/qzflash \
  "$(in_root sh -c 'command -v "$(sed -n "s/^Exec=//p" /usr/share/applications/qzflash.desktop)"')"
for size in 16 24 32 48 64 128 256; do
  check "the ${size}px icon of the theme" "${size}x${size}" \
    "$(identify -format %wx%h "$root/usr/share/icons/hicolor/${size}x${size}/apps/qzflash.png" 2>/dev/null)"
done

step "the installed qzflash in the test sandbox"
"$repo/tools/sandbox/run" --linux "$here/in_root.sh" "$root" "$repo/tests/wine/search/cli_search_expected.txt" \
  "$artifacts.png" || failures=$((failures + 1))

step "apt-get purge qzflash"
owned=$(in_root dpkg-query -L qzflash)
in_root apt-get purge -y -qq qzflash >>"$artifacts.apt.log" 2>&1
check "apt-get purge qzflash" 0 $?
check "dpkg knows qzflash no more" "" "$(in_root dpkg-query -W -f='${Status}' qzflash 2>/dev/null | grep -v not-installed)"
left=""
while IFS= read -r path; do
  [ -e "$root$path" ] || continue
  # A folder may stay when another package has it too.
  [ -d "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1 && continue
  left+="$path "
done <<<"$owned"
check "nothing of the package is left" "" "$left"

# Its dependencies stay; installed and removed once more, the package leaves
# every file as it found it, by kind, mode and size (the file system apart
# from the mounts, the home folder the run wrote in, and the package tools'
# own records and caches).
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./tmp -o -path ./root \
    -o -path ./var/lib/dpkg -o -path ./var/lib/apt -o -path ./var/cache -o -path ./var/log \) -prune \
    -o -type d -printf '%p d %m\n' -o -printf '%p %y %m %s\n' | cut -c2- | LC_ALL=C sort)
}
before=$(snapshot)
cp "$deb" "$root/tmp/"
in_root dpkg -i "/tmp/$(basename "$deb")" >>"$artifacts.apt.log" 2>&1 &&
  in_root dpkg --purge qzflash >>"$artifacts.apt.log" 2>&1
check "dpkg -i, then dpkg --purge" 0 $?
rm -f "$root/tmp/$(basename "$deb")"
check "after them every file as it was" "" "$(diff <(echo "$before") <(snapshot) | grep '^[<>]')"

step "done"
[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
[ $failures -eq 0 ]
