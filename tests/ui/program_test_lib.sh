# Shared steps of the tests that drive the real program on the current display.
# Source it, call begin_program_test, and define a fail function that prints
# its words and exits 1.

# Checks that there is a display, makes the scratch folder $work (HOME and
# TMPDIR of all the test starts) in $KALVOR_TEST_SCRATCH_ROOT (the build's
# test-scratch folder, which ctest passes), and on exit ends what the test
# started (app_pid, sim_pid, wm_pid) and removes $work. The folder is named as
# the test executables name their scratch homes, so that one left behind by a
# killed run is removed by the next test process. $1: the test's name in
# messages.
begin_program_test() {
  if [ -z "${DISPLAY:-}" ]; then
    echo "$1: no display; run it under xvfb-run" >&2
    exit 1
  fi
  if [ -z "${KALVOR_TEST_SCRATCH_ROOT:-}" ]; then
    echo "$1: KALVOR_TEST_SCRATCH_ROOT is not set; run it through ctest" >&2
    exit 1
  fi
  mkdir -p "$KALVOR_TEST_SCRATCH_ROOT" && chmod 711 "$KALVOR_TEST_SCRATCH_ROOT" &&
    work="$(mktemp -d "$KALVOR_TEST_SCRATCH_ROOT/kalvor-test-home-$$-XXXXXX")" &&
    mkdir -m 700 "$work/tmp" || { echo "$1: no scratch folder in $KALVOR_TEST_SCRATCH_ROOT" >&2; exit 1; }
  # Everything the test starts (the program, the image tools, the X tools)
  # has its home and temporary folder here, and no session bus (nothing
  # starts one of its own).
  export HOME="$work" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/tmp" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" NO_AT_BRIDGE=1
  wm_pid=""
  app_pid=""
  sim_pid=""
  trap end_program_test EXIT
}
end_program_test() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  rm -rf "$work"
}

# A window manager gives the window the focus that keys need; when one runs
# already this one just ends.
start_window_manager() {
  # Its log and session data go to the scratch folder, not the home folder,
  # and no theme or menu of the home folder is read.
  HOME="$work" XDG_CACHE_HOME="$work" XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" XDG_STATE_HOME="$work" \
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # Ready once a window manager has announced itself on the root window.
  for _ in $(seq 1 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    sleep 0.1
  done
}

# Starts the simulator command that follows and waits for the two ports it
# prints, reading them from its output as they come (a read with a deadline,
# not a poll); sets sim_pid, http_port and long_port. Its further output is
# kept in $work/ports, whose pipe stays open on descriptor 9 until the end.
start_simulator() {
  mkfifo "$work/ports.fifo"
  "$@" >"$work/ports.fifo" 2>"$work/devsim.log" &
  sim_pid=$!
  exec 9<"$work/ports.fifo"
  : >"$work/ports"
  local line
  while [ "$(grep -c '^\(http\|long\) ' "$work/ports")" -lt 2 ]; do
    # Reading a 63 MB event body first took it 45 s on a busy machine (4 s of CPU).
    IFS= read -r -t 300 -u 9 line || fail "the simulator printed no ports: $(cat "$work/devsim.log")"
    printf '%s\n' "$line" >>"$work/ports"
  done
  http_port="$(sed -n 's/^http 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/ports")"
  long_port="$(sed -n 's/^long 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/ports")"
  [ -n "$http_port" ] && [ -n "$long_port" ] || fail "no ports from the simulator"
}

# Starts the device simulator at $1 with the options that follow (password
# from $password, through the environment) and writes the program's settings
# for its ports into $work/config/ZQR; sets sim_pid, http_port and long_port.
start_simulator_with_settings() {
  local devsim="$1"; shift
  DEVSIM_PASSWORD="$password" start_simulator "$devsim" "$@"
  mkdir -p "$work/config/ZQR"
  (umask 077 && printf '[CONFIG]\nUser=admin\nPassword=%s\nIP=127.0.0.1\nLongPort)=%s\nShortPort)=%s\n' \
    "$password" "$long_port" "$http_port" >"$work/config/ZQR/kalvor.ini")
}

# Runs the command that follows every tenth of a second until it succeeds;
# fails with the words of $2 when it has not after $1 seconds (by the clock:
# the command itself may take a while), or when the program ends meanwhile.
poll_until() {
  local seconds="$1" what="$2"; shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended while waiting for $what"
    [ "$SECONDS" -lt "$deadline" ] || fail "$what did not happen within $seconds s"
    sleep 0.1
  done
}

# The window manager has taken the window on: it set the window's state.
window_managed() { xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }
# The window shows its controls: a window not yet drawn shows one or two
# colours (the screen beneath), a drawn dialog hundreds (text, frames).
window_painted() {
  local colours
  colours="$(xwd -silent -id "$window" 2>/dev/null | convert xwd:- -format %k info: 2>/dev/null)"
  [ "${colours:-0}" -gt 16 ]
}
# Keys go to the window: the window manager made it the active window and the
# server sends key presses to it (or to its focus child).
window_has_keyboard() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]
}

# Waits up to a minute (a loaded machine) for the program's window titled $1,
# then up to 30 s each for it to be managed, drawn and active with the
# keyboard focus; sets window.
wait_for_window() {
  local title="$1"
  window=""
  for _ in $(seq 1 600); do
    window="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window titled \"$title\" appeared"
  poll_until 30 "the window manager taking on the window" window_managed
  poll_until 30 "the window being drawn" window_painted
  timeout 30 xdotool windowactivate --sync "$window" 2>/dev/null || timeout 30 xdotool windowfocus --sync "$window"
  poll_until 30 "the window getting the keyboard focus" window_has_keyboard
}

# Chooses "Long connect" with the keyboard and presses Send, as a person
# would, against the simulator started with --verbose; returns once the
# simulator has taken the connection. The focus starts on "Change
# IP/username/password"; the radios come next, then Change Port, AUTH,
# Modules, the interface list, Select Protocol, Send.
open_long_connection_with_keys() {
  # Choosing the long connection lists the folders of its request files:
  # that read shows the program has taken the Left key.
  inotifywait -t 30 -e open "$work/bin/protocol_long" >"$work/folder-read" 2>"$work/folder-watch" &
  local watch_pid=$!
  poll_until 30 "watching the folder of request files" grep -q 'Watches established' "$work/folder-watch"
  xdotool key --clearmodifiers --delay 150 Tab Left
  wait "$watch_pid" || fail "the long connection was not chosen: its request folders were never read"
  xdotool key --clearmodifiers --delay 150 Tab Tab Tab Tab Tab Tab space
  poll_until 30 "the simulator taking the long connection" grep -q '^devsim long: client connected' "$work/devsim.log"
}

# Waits up to $1 tenths of a second for the program to end; sets status
# (empty when it is still running).
wait_for_exit() {
  status=""
  for _ in $(seq 1 "$1"); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
      wait "$app_pid"
      status=$?
      app_pid=""
      return
    fi
    sleep 0.1
  done
}
