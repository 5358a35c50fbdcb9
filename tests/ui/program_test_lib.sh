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
