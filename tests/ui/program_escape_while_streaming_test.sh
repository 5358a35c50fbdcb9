#!/usr/bin/env bash
# Starts the device simulator and the program, opens the long connection with
# the keyboard as a person would (Tab to the connection radios, Left to "Long
# connect", Tab to Send, Space), lets the simulator push events with 100 KB
# pictures as fast as the program takes them, then presses Escape: the
# program must end with exit code 0, having shown events and saved their
# pictures beside itself. (A window that shows every event text as it comes
# gets to its keys late or never under such a stream.) The limit of 10 s only
# catches that: it ends in well under a second on a quiet machine, and the
# time it took is printed.
# Usage: program_escape_while_streaming_test.sh <kalvor> <devsim> <protocol_long folder> <artifact folder>
set -uo pipefail
program="$1"
devsim="$2"
samples="$3"
artifacts="$4"
title="Kalvor V3.0.0.15"
password="streaming-test"

mkdir -p "$artifacts"
fail() {
  echo "streaming test: $*" >&2
  [ -f "$work/kalvor.log" ] && cat "$work/kalvor.log" >&2
  exit 1
}
# shellcheck source=program_test_lib.sh
. "$(dirname "$0")/program_test_lib.sh"
begin_program_test "streaming test"

# The program saves pictures beside its executable: run a copy in the work folder.
mkdir -p "$work/bin" "$work/config/ZQR"
cp "$program" "$work/bin/kalvor"
cp -r "$samples" "$work/bin/protocol_long"

start_simulator_with_settings "$devsim" --auth basic --events 100000 --event-rate 0 --picture-bytes 100000 --events-after connect --verbose

start_window_manager

HOME="$work" XDG_CONFIG_HOME="$work/config" "$work/bin/kalvor" >"$work/kalvor.log" 2>&1 &
app_pid=$!

wait_for_window "$title"

open_long_connection_with_keys

pictures=0
for _ in $(seq 1 300); do
  pictures="$(find "$work/bin/pic" -name '*.jpg' 2>/dev/null | wc -l)"
  [ "$pictures" -ge 30 ] && break
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended while events came in"
  sleep 0.1
done
[ "$pictures" -ge 30 ] || fail "no event pictures were saved (found $pictures)"
# The screenshot shows events streaming on: more pictures than just counted.
more_pictures() { [ "$(find "$work/bin/pic" -name '*.jpg' | wc -l)" -gt "$pictures" ]; }
poll_until 30 "more event pictures arriving" more_pictures
import -window root "$artifacts/kalvor-streaming.png" || echo "streaming test: screenshot failed" >&2

xdotool key --clearmodifiers Escape
start=$(date +%s%N)
wait_for_exit 100   # 10 s
[ -n "$status" ] || fail "the program did not end within 10 s after Escape while events streamed in"
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
pictures="$(find "$work/bin/pic" -name '*.jpg' | wc -l)"
echo "streaming test: $pictures pictures saved, ended with 0 $elapsed_ms ms after Escape"
