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
HOME="$scratch" XDG_CACHE_HOME="$scratch" XDG_CONFIG_HOME="$scratch" XDG_DATA_HOME="$scratch" XDG_STATE_HOME="$scratch" \
  openbox --sm-disable >"$scratch/openbox.out" 2>&1 &
wm_pid=$!
cleanup() { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
# Wait until openbox has taken the display (it sets the supporting-WM
# property on the root window), not for a fixed time.
for _ in $(seq 1 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$scratch/openbox.out" >&2; echo "with-window-manager: openbox ended" >&2; exit 2; }
  sleep 0.1
done
"$@"
