#!/usr/bin/env bash
# Runs a GTK and WebKit program inside tools/sandbox/run --linux: under a
# session bus of its own, once the display answers, with GTK drawing with
# cairo (Xvfb has no GL for it). WebKit's web process sandbox stays on unless
# bubblewrap cannot run here, which it says.
export WEBKIT_DISABLE_COMPOSITING_MODE=1 GSK_RENDERER=cairo
if ! "$(dirname "$0")/webkit_sandbox_works"; then
  echo "in_session: bubblewrap cannot run here, so WebKit's web process sandbox is off" >&2
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
fi
runtime=$(mktemp -d "${TMPDIR:-/tmp}/qz-session.XXXXXX") || exit 125
export XDG_RUNTIME_DIR=$runtime XDG_CACHE_HOME=$runtime/cache
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
# A sound server on its usual socket, as a desktop has one, whose only sink
# is a null one: what the programs play can be recorded from its monitor.
if command -v pulseaudio >/dev/null; then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr --log-level=error \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=qz_null" 2>/dev/null &
  pulse=$!
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  export QZ_SOUND_MONITOR=qz_null.monitor
fi
dbus-run-session -- "$@" 2> >(grep -v -e 'Failed to set fd limit' -e '^dbus-daemon' -e 'SpiRegistry' >&2)
status=$?
[ -n "${pulse:-}" ] && kill "$pulse" 2>/dev/null && wait "$pulse" 2>/dev/null
rm -rf "$runtime"
exit $status
