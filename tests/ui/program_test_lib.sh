# Shared steps of the tests that drive the real program on the current display.
# Source it after setting: work (a scratch folder), app_pid, wm_pid, and a
# fail function that prints its words and exits 1.

# A window manager gives the window the focus that keys need; when one runs
# already this one just ends.
start_window_manager() {
  # Its log and session data go to the scratch folder, not the home folder.
  XDG_CACHE_HOME="$work" XDG_CONFIG_HOME="$work" XDG_DATA_HOME="$work" XDG_STATE_HOME="$work" \
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # Ready once a window manager has announced itself on the root window.
  for _ in $(seq 1 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    sleep 0.1
  done
}

# Starts the device simulator at $1 with the options that follow (password
# from $password, through the environment), waits for the two ports it chose
# and writes the program's settings for them into $work/config/ZQR; sets
# sim_pid, http_port and long_port.
start_simulator_with_settings() {
  local devsim="$1"; shift
  DEVSIM_PASSWORD="$password" "$devsim" "$@" >"$work/ports" 2>"$work/devsim.log" &
  sim_pid=$!
  for _ in $(seq 1 100); do
    [ "$(grep -c '^\(http\|long\) ' "$work/ports")" -ge 2 ] && break
    kill -0 "$sim_pid" 2>/dev/null || fail "the simulator did not start: $(cat "$work/devsim.log")"
    sleep 0.1
  done
  http_port="$(sed -n 's/^http 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/ports")"
  long_port="$(sed -n 's/^long 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/ports")"
  [ -n "$http_port" ] && [ -n "$long_port" ] || fail "no ports from the simulator"
  mkdir -p "$work/config/ZQR"
  (umask 077 && printf '[CONFIG]\nUser=admin\nPassword=%s\nIP=127.0.0.1\nLongPort)=%s\nShortPort)=%s\n' \
    "$password" "$long_port" "$http_port" >"$work/config/ZQR/kalvor.ini")
}

# Waits up to a minute (a loaded machine) for the program's window titled $1;
# sets window.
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
  sleep 1   # let it paint
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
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
