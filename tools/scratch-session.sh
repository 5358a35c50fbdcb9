#!/bin/bash
# Runs a command with its home, per-user, runtime and temporary folders in a
# fresh owner-only folder inside the given one, removed afterwards, and with
# no session bus: nothing it starts (the X server, the window manager, image
# tools, the tests) reads or writes the home of the person running it or the
# machine's /tmp, and no toolkit starts a bus daemon of its own.
# Usage: tools/scratch-session.sh <folder> <command> [args...]
# (bash is started by its path, not through env, whose search for it would
# look in the folders of the user's PATH.)
set -uo pipefail
parent="$1"; shift
# Programs come from the system's folders only: the user's own folders on
# PATH are dropped, so that not even the search for a program looks there.
real_home="${HOME:-/nonexistent}"
system_path=""
IFS=: read -r -a path_entries <<<"$PATH"
for entry in "${path_entries[@]}"; do
  case "$entry" in "$real_home" | "$real_home"/* | "" | .*) continue ;; esac
  system_path="${system_path:+$system_path:}$entry"
done
export PATH="$system_path"
# Named as the test executables name their scratch homes, so that one left by
# a killed run is removed by the next test process (tests/support/ScratchHome.h).
mkdir -p "$parent" && chmod 711 "$parent" &&
  home="$(mktemp -d "$parent/kalvor-test-home-$$-XXXXXX")" &&
  mkdir -m 700 "$home/tmp" "$home/runtime" || { echo "scratch-session: no folder in $parent" >&2; exit 1; }
trap 'rm -rf "$home"' EXIT
export HOME="$home" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/runtime"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
# A bus address where none listens: the toolkit's D-Bus clients find no bus
# and none is launched; the accessibility bridge, which would start a bus of
# its own, stays off.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$home/runtime/no-session-bus" NO_AT_BRIDGE=1 GTK_A11Y=none
"$@"
