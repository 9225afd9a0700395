#!/usr/bin/env bash
# The Debian package's own checks, quick and offline: its control fields,
# Depends naming the package of every library the programs link (as
# dpkg-shlibdeps found them) and the ones opened at run time, its files and
# their owner, the menu entry and icons, the AppStream data, the manual pages
# and the completion, qzflash-cli --version from the unpacked package, and
# lintian: no error and no warning.
#   deb_test.sh PACKAGE.deb VERSION
set -uo pipefail
deb=$1 version=$2
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1)); fi
}
field() { dpkg-deb -f "$deb" "$1"; }

check "package, version, architecture" "qzflash $version $(dpkg --print-architecture)" \
  "$(field Package) $(field Version) $(field Architecture)"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for package in libwebkitgtk-6.0-4 librsvg2-common; do
  check "Depends names $package, which no linked library shows" 1 "$(grep -cx "$package" <<<"$depends")"
done
check "Depends names a Chinese face" "fonts-wqy-microhei | fonts-noto-cjk" \
  "$(field Depends | tr ',' '\n' | sed 's/^ *//' | grep -x 'fonts-wqy-microhei | fonts-noto-cjk')"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qz-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unpacked=$scratch/root
mkdir "$unpacked" "$scratch/tmp"
dpkg-deb -x "$deb" "$unpacked"
for program in qzflash qzflash-cli; do
  missing=""
  for library in $(objdump -p "$unpacked/usr/bin/$program" | awk '$1 == "NEEDED" {print $2}'); do
    path=$(/sbin/ldconfig -p | awk -v l="$library" '$1 == l && /x86-64/ {print $NF; exit}')
    # /lib is /usr/lib; dpkg knows each file by the name its package gave it.
    owner=$({ dpkg-query -S "$path" || dpkg-query -S "$(realpath "$path")"; } 2>/dev/null | head -n1 | cut -d: -f1)
    grep -qx "$owner" <<<"$depends" || missing+="$library ($owner) "
  done
  check "Depends names the package of every library $program links" "" "$missing"
done

contents=$(dpkg-deb -c "$deb")
files=$(awk '{print $6}' <<<"$contents" | sed 's|^\./|/|')
for path in /usr/bin/qzflash /usr/bin/qzflash-cli /usr/share/applications/qzflash.desktop \
  /usr/share/doc/qzflash/copyright /usr/share/doc/qzflash/changelog.gz \
  /usr/share/man/man1/qzflash.1.gz /usr/share/man/man1/qzflash-cli.1.gz \
  /usr/share/metainfo/example.qzflash.qzflash.metainfo.xml /usr/share/bash-completion/completions/qzflash-cli; do
  check "$path is there" 1 "$(grep -cx "$path" <<<"$files")"
done
check "every file where a package of its kind keeps it" "" \
  "$(grep -v -e '^/$' -e '^/usr/$' -e '^/usr/bin/' -e '^/usr/share/$' -e '^/usr/share/applications/' \
    -e '^/usr/share/icons/$' -e '^/usr/share/icons/hicolor/' -e '^/usr/share/doc/$' -e '^/usr/share/doc/qzflash/' \
    -e '^/usr/share/man/' -e '^/usr/share/qzflash/' -e '^/usr/share/metainfo/' -e '^/usr/share/bash-completion/' \
    <<<"$files")"
check "every file owned by root" "" "$(awk '$2 != "root/root"' <<<"$contents")"

check "the menu entry is valid" "" "$(desktop-file-validate "$unpacked/usr/share/applications/qzflash.desktop" 2>&1)"
check "the menu entry has the English and the Chinese name" "QQ Zone Flash Module Extractor 青禾坊QQ空间FLASH模块提取器" \
  "$(sed -n 's/^Name=//p' "$unpacked/usr/share/applications/qzflash.desktop") $(sed -n 's/^Name\[zh_CN\]=//p' \
    "$unpacked/usr/share/applications/qzflash.desktop")"
check "its program is in the package" 1 \
  "$(grep -cx "/usr/bin/$(sed -n 's/^Exec=//p' "$unpacked/usr/share/applications/qzflash.desktop")" <<<"$files")"
icon=$(sed -n 's/^Icon=//p' "$unpacked/usr/share/applications/qzflash.desktop")
for size in 16 24 32 48 64 128 256; do
  check "its icon at ${size}px" "${size}x${size}" \
    "$(identify -format %wx%h "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" 2>/dev/null)"
done
check "the changelog's entry is this version" "qzflash ($version) unstable; urgency=medium" \
  "$(gzip -dc "$unpacked/usr/share/doc/qzflash/changelog.gz" | head -n1)"
check "the AppStream data passes appstreamcli (offline)" 0 \
  "$(appstreamcli validate --no-net "$unpacked/usr/share/metainfo/example.qzflash.qzflash.metainfo.xml" >/dev/null 2>&1; echo $?)"
check "the AppStream data names this release" 1 \
  "$(grep -c "<release version=\"$version\"" "$unpacked/usr/share/metainfo/example.qzflash.qzflash.metainfo.xml")"
for page in qzflash qzflash-cli; do
  path=$unpacked/usr/share/man/man1/$page.1.gz
  check "man reads the page of $page without a warning" "" \
    "$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$path" 2>&1 >/dev/null)"
  check "the page of $page is named for it" "$page" \
    "$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$path" 2>/dev/null | col -bx | sed -n '/^NAME/{n;s/^ *//;s/ *- .*//p}')"
done
check "the completion completes qzflash-cli's commands" "info query rows save search" \
  "$(bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"
    COMP_WORDS=(qzflash-cli ""); COMP_CWORD=1; COMP_LINE="qzflash-cli "; COMP_POINT=12
    _qzflash_cli qzflash-cli "" qzflash-cli; printf "%s\n" "${COMPREPLY[@]}"' _ \
    "$unpacked/usr/share/bash-completion/completions/qzflash-cli" | grep -v '^--' | sort | tr '\n' ' ' | sed 's/ $//')"
check "qzflash-cli --version" "qzflash-cli $version" "$("$unpacked/usr/bin/qzflash-cli" --version)"

# lintian leaves files in its TMPDIR.
report=$(TMPDIR=$scratch/tmp lintian --no-tag-display-limit "$deb" 2>/dev/null)
echo "lintian:"
sed 's/^/  /' <<<"${report:-(nothing)}"
check "lintian: no error" "" "$(grep '^E:' <<<"$report")"
check "lintian: no warning" "" "$(grep '^W:' <<<"$report")"

[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
[ $failures -eq 0 ]
