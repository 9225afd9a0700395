#!/usr/bin/env bash
# Inside tools/sandbox/run --linux: lets the programs of a root made by
# clean_root_test.sh reach the sandbox's stand-in, display and buses, then
# runs installed_session.py under a session bus of its own.
#   in_root.sh ROOT EXPECTED_ROWS SHOT.png
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$1
# The stand-in's host names; /tmp holds the display's socket, the session
# bus's and the runtime folder with the accessibility bus's.
[ -e "$root/etc/hosts" ] || : >"$root/etc/hosts"  # debootstrap's minimal root has none
mount --bind /etc/hosts "$root/etc/hosts"
mount --rbind /tmp "$root/tmp"
runtime=$(mktemp -d /tmp/qz-runtime.XXXXXX)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime XDG_CACHE_HOME=$runtime/cache
dbus-run-session -- /usr/bin/python3 "$here/installed_session.py" "$@"
