#!/usr/bin/env bash
# Measures the real window's share of the CPU while the device simulator
# streams events (three 100 KB pictures each) at full rate on the long
# connection: the program's user + system time over a measuring period, as a
# share of one core and per event received. Runs under xvfb-run when no
# display is set; everything it makes lives in a scratch folder removed at
# the end.
#
#   tools/window-cpu-share.sh [BUILD_DIR] [SECONDS]
#     BUILD_DIR  a build with ui/kalvor and tools/devsim/devsim (default build)
#     SECONDS    measuring period (default 10)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds="${2:-10}"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$seconds"
fi
title="Kalvor V3.0.0.15"
password="cpu-share"
work="$(mktemp -d)"
wm_pid="" app_pid="" sim_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "window-cpu-share: $*" >&2; exit 1; }
# shellcheck source=../tests/ui/program_test_lib.sh
. "$root/tests/ui/program_test_lib.sh"

# CPU seconds (user + system) of a process so far.
cpu_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$1/stat"
}
pictures() { find "$work/bin/pic" -name '*.jpg' 2>/dev/null | wc -l; }

mkdir -p "$work/bin" "$work/config/ZQR"
cp "$build/ui/kalvor" "$work/bin/kalvor"
cp -r "$root/tools/devsim/samples/protocol_long" "$work/bin/protocol_long"
start_simulator_with_settings "$build/tools/devsim/devsim" --auth basic --events 1000000 --event-rate 0 --picture-bytes 102400 --event-type VFD_MATCH --events-after connect --verbose

start_window_manager
XDG_CONFIG_HOME="$work/config" "$work/bin/kalvor" >"$work/kalvor.log" 2>&1 &
app_pid=$!
wait_for_window "$title"
# Long connection, then Send: the simulator streams once the connection opens.
open_long_connection_with_keys
for _ in $(seq 1 300); do
  [ "$(pictures)" -ge 30 ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
  sleep 0.1
done
[ "$(pictures)" -ge 30 ] || fail "no events arrived"
sleep 1   # past the start

# The picture folder is emptied now and then so the disk does not fill up;
# events are counted from the pictures seen before each emptying.
events=0
cpu0=$(cpu_seconds "$app_pid"); sim0=$(cpu_seconds "$sim_pid"); seen=$(pictures)
start=$(date +%s%N)
end=$(( start + seconds * 1000000000 ))
while [ "$(date +%s%N)" -lt "$end" ]; do
  sleep 0.5
  now=$(pictures)
  if [ "$now" -ge 3000 ]; then
    events=$(( events + now - seen ))
    find "$work/bin/pic" -name '*.jpg' -delete
    seen=0
  fi
done
cpu1=$(cpu_seconds "$app_pid"); sim1=$(cpu_seconds "$sim_pid")
wall=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { print (b - a) / 1e9 }')
events=$(( (events + $(pictures) - seen) / 3 ))
xdotool key --clearmodifiers Escape
wait_for_exit 100

awk -v c0="$cpu0" -v c1="$cpu1" -v s0="$sim0" -v s1="$sim1" -v w="$wall" -v n="$events" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  printf "window CPU share while events stream (%.1f s, load average %s)\n", w, load
  printf "  events received      %d (%.0f/s)\n", n, n / w
  printf "  program CPU          %.2f s = %.0f%% of one core\n", c1 - c0, 100 * (c1 - c0) / w
  if (n > 0) printf "  program CPU / event  %.3f ms\n", 1000 * (c1 - c0) / n
  printf "  simulator CPU        %.2f s = %.0f%% of one core\n", s1 - s0, 100 * (s1 - s0) / w
}'
