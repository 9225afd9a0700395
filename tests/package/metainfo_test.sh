#!/usr/bin/env bash
# The AppStream metainfo as software centres read it: appstreamcli finds no
# error or warning (offline: the site it names is not asked), its release is
# this version, its menu entry is the one installed beside it, and its
# screenshot is the one the project keeps, at that image's size.
#   metainfo_test.sh METAINFO VERSION DESKTOP-ENTRY SCREENSHOT.png
set -uo pipefail
metainfo=$1 version=$2 desktop=$3 screenshot=$4
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1"; echo "  expected: $2"; echo "  actual:   $3"; failures=$((failures + 1)); fi
}
# The text of the first element at PATH, or its attribute ATTR.
value() {  # value PATH [ATTR]
  /usr/bin/python3 - "$metainfo" "$@" <<'PY'
import sys
import xml.etree.ElementTree as tree
element = tree.parse(sys.argv[1]).getroot().find(sys.argv[2])
if element is not None:
    print(element.get(sys.argv[3], "") if len(sys.argv) > 3 else element.text)
PY
}

report=$(appstreamcli validate --no-net --explain "$metainfo" 2>&1)
status=$?
sed 's/^/  /' <<<"$report"
check "appstreamcli validate passes" 0 "$status"
check "appstreamcli: no error or warning" "" "$(grep -E '^(E|W):' <<<"$report")"
check "the release is this version" "$version" "$(value releases/release version)"
check "the release has a date" 1 "$(value releases/release date | grep -cE '^[0-9]{4}-[0-9]{2}-[0-9]{2}$')"
check "it launches the menu entry installed beside it" "$(basename "$desktop")" "$(value launchable)"
check "the screenshot is the project's own" "$(basename "$screenshot")" "$(basename "$(value screenshots/screenshot/image)")"
check "the screenshot's size is its image's" "$(identify -format '%w %h' "$screenshot")" \
  "$(value screenshots/screenshot/image width) $(value screenshots/screenshot/image height)"

[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
[ $failures -eq 0 ]
