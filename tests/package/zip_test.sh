#!/usr/bin/env bash
# A Windows zip as a user gets it, unpacked into an empty folder: its files,
# the programs' headers, imports and version resource (pe_check.py), then
# the programs from that folder under Wine in the test sandbox: the window's
# end-to-end run (window, search, exit 0; tests/wine/app/end_to_end.sh), the
# skin library it wrote beside itself, the skin step (skin 5;
# tests/wine/skin/skin_step_test.sh) and qzflash-cli.
#   zip_test.sh ZIP VERSION BITS WINDOW_PROBE.exe SKIN_IMAGE STANDIN_SKINLIB.dll ARTIFACTS
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
zip=$1 version=$2 bits=$3 probe=$4 image=$5 standin=$6 artifacts=$7
expected_rows=$repo/tests/wine/search/cli_search_expected.txt
title="青禾坊QQ空间FLASH模块提取器"
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1)); fi
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qz-zip.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cmake -E tar xf "$zip") || { echo "FAILED: cannot unpack $zip"; exit 1; }
top=qzflash-$version-win$bits
dir=$scratch/$top
listing() { (cd "$scratch" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort); }
check "the zip's files, in one folder" \
  "$(printf '%s\n' "$top" "$top/LICENSE.txt" "$top/README.txt" "$top/qzflash-cli.exe" "$top/qzflash.exe")" "$(listing)"

# Notepad before Windows 10 wants the BOM and CRLF lines.
check "README.txt begins with a UTF-8 BOM" efbbbf "$(head -c 3 "$dir/README.txt" | od -An -tx1 | tr -d ' \n')"
check "README.txt: every line ends in CRLF" 0 "$(grep -cv $'\r$' "$dir/README.txt")"
check "README.txt names the version" 1 "$(grep -c "FLASH模块提取器 $version" "$dir/README.txt")"
check "README.txt names the library the first start writes" 1 "$(grep -c 'SkinH_EL.dll' "$dir/README.txt")"
check "LICENSE.txt is LICENSE with CRLF lines" "$(sed 's/$/\r/' "$repo/LICENSE" | sha256sum)" "$(sha256sum <"$dir/LICENSE.txt")"
for exe in qzflash.exe qzflash-cli.exe; do
  echo "$top/$exe: $(stat -c %s "$dir/$exe") bytes"
done
/usr/bin/python3 "$here/pe_check.py" --bits "$bits" --version "$version" --licence "$repo/LICENSE" --stripped \
  "$dir/qzflash.exe" "$dir/qzflash-cli.exe" || failures=$((failures + 1))

# Wine runs i686 programs through the kernel's 32-bit support.
if [ "$bits" = 32 ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "== win$bits: the programs were not run: this machine's kernel runs no 32-bit programs"
else
  mkdir -p "$artifacts"
  "$repo/tools/sandbox/run" --shell "$repo/tests/wine/app/end_to_end.sh" "$dir/qzflash.exe" "$probe" \
    "$expected_rows" "$artifacts/zip-win$bits-window.png" || failures=$((failures + 1))
  check "the first start wrote the skin library beside the program" "$(sha256sum <"$image")" \
    "$(sha256sum <"$dir/SkinH_EL.dll" 2>/dev/null)"
  check "hidden is its only attribute" 0x2 "$(getfattr --only-values -n user.DOSATTRIB "$dir/SkinH_EL.dll" 2>/dev/null)"
  check "nothing else was written" "$(printf '%s\n' "$top" "$top/LICENSE.txt" "$top/README.txt" "$top/SkinH_EL.dll" \
    "$top/qzflash-cli.exe" "$top/qzflash.exe")" "$(listing)"
  "$repo/tools/sandbox/run" --shell "$repo/tests/wine/skin/skin_step_test.sh" "$dir/qzflash.exe" "$image" "$standin" \
    "$artifacts/zip-win$bits-skin" "$title" || failures=$((failures + 1))
  check "qzflash-cli.exe --version" "qzflash-cli $version" "$("$repo/tools/sandbox/run" "$dir/qzflash-cli.exe" --version)"
  check "qzflash-cli.exe search: the rows of the stand-in's page" "$(cat "$expected_rows")" \
    "$("$repo/tools/sandbox/run" "$dir/qzflash-cli.exe" search 608317)"
fi

[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
[ $failures -eq 0 ]
