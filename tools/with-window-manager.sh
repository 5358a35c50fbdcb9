#!/usr/bin/env bash
# Runs a command on the current X display with openbox managing its windows,
# as on a user's desktop: window tests then see the focus changes, placement
# and activation that a window manager brings.
# Usage (under an X server): tools/with-window-manager.sh <command> [args...]
set -uo pipefail
[ -n "${DISPLAY:-}" ] || { echo "with-window-manager: no display" >&2; exit 2; }
# openbox keeps a log and session data under the home folder and reads
# resources, themes, icons and fonts from it; here its home is a scratch
# folder (in TMPDIR) removed at the end.
scratch="$(mktemp -d)"
wm_pid=""
cleanup() { [ -n "$wm_pid" ] && { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; }; rm -rf "$scratch"; }
trap cleanup EXIT
# The display must answer before the window manager is started: on a busy
# machine a fresh X server can still be setting up when its starter hands
# over. These loops wait for conditions, with limits that only catch a hang.
for _ in $(seq 1 600); do
  xprop -root >/dev/null 2>&1 && break
  sleep 0.1
done
xprop -root >/dev/null 2>&1 || { echo "with-window-manager: the display $DISPLAY does not answer" >&2; exit 2; }
# Wait until openbox has taken the display (it sets the supporting-WM
# property on the root window), not for a fixed time. An openbox that ends
# before that is started again, twice at most.
for attempt in 1 2 3; do
  HOME="$scratch" XDG_CACHE_HOME="$scratch" XDG_CONFIG_HOME="$scratch" XDG_DATA_HOME="$scratch" XDG_STATE_HOME="$scratch" \
    openbox --sm-disable >"$scratch/openbox.out" 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break 2
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$wm_pid" 2>/dev/null && break   # still starting after a minute: go on as before
  wait "$wm_pid" 2>/dev/null
  wm_pid=""
  cat "$scratch/openbox.out" >&2
  echo "with-window-manager: openbox ended before it took the display (try $attempt of 3)" >&2
done
[ -n "$wm_pid" ] || exit 2
"$@"
