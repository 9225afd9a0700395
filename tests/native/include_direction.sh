#!/bin/sh
# Includes run only downward: no file of a folder below app/ and cli/
# includes a header that lives in either of them.
set -eu
cd "$(dirname "$0")/../.."
upper=$(ls app/*.h cli/*.h | sed 's#.*/##' | paste -sd'|' -)
found=$(grep -nE "#include \"($upper)\"" actions/* archive/* search/* skin/* skinlib/* save/* preview/* 2>/dev/null || true)
if [ -n "$found" ]; then
    echo "an include runs upward, into app/ or cli/:"
    echo "$found"
    exit 1
fi
