#!/usr/bin/env bash
# Runs the program with its address space limited to 1,000,000 KiB, opens the
# long connection with the keyboard, and lets the simulator push one event of
# 63 MB (6.4 million distinct names, none of them closed) and then an
# ordinary event with pictures. The program must take both: the second
# event's pictures are saved, the program is still running afterwards, and
# Escape ends it with exit code 0. (Memory running out while such an event is
# shown or parsed must cost that event, not the program.)
# Usage: program_event_out_of_memory_test.sh <kalvor> <devsim> <protocol_long folder>
set -uo pipefail
program="$1"
devsim="$2"
samples="$3"
title="Kalvor V3.0.0.15"
password="memory-test"
memory_limit_kib=1000000

fail() {
  echo "out-of-memory test: $*" >&2
  [ -f "$work/kalvor.log" ] && cat "$work/kalvor.log" >&2
  [ -f "$work/config/ZQR/kalvor.log" ] && cat "$work/config/ZQR/kalvor.log" >&2
  exit 1
}
# shellcheck source=program_test_lib.sh
. "$(dirname "$0")/program_test_lib.sh"
begin_program_test "out-of-memory test"

# The program saves pictures beside its executable: run a copy in the work folder.
mkdir -p "$work/bin" "$work/config/ZQR"
cp "$program" "$work/bin/kalvor"
cp -r "$samples" "$work/bin/protocol_long"

# <?xml ...><config><n0><n1>...<n6399999>: about 63 MB.
LC_ALL=C awk 'BEGIN { printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>"
                      for (i = 0; i < 6400000; ++i) printf "<n%d>", i }' >"$work/event.xml" ||
  fail "could not write the event body"
event_bytes="$(stat -c %s "$work/event.xml")"
[ "$event_bytes" -gt 60000000 ] || fail "the event body has only $event_bytes bytes"

start_simulator_with_settings "$devsim" --auth basic --events 2 --event-rate 0 --events-after connect \
  --first-event-body "$work/event.xml" --verbose
rm -f "$work/event.xml"   # the simulator holds it; the program gets all the memory there is

start_window_manager

(ulimit -v "$memory_limit_kib" && HOME="$work" XDG_CONFIG_HOME="$work/config" exec "$work/bin/kalvor") >"$work/kalvor.log" 2>&1 &
app_pid=$!

wait_for_window "$title"

open_long_connection_with_keys

# The ordinary event comes after the large one: its pictures show that the
# large one has been handled.
pictures_saved() { [ "$(find "$work/bin/pic" -name '*.jpg' 2>/dev/null | wc -l)" -ge 3 ]; }
poll_until 120 "the pictures of the event after the large one" pictures_saved
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after the events"

xdotool key --clearmodifiers Escape
wait_for_exit 100
[ -n "$status" ] || fail "the program did not end within 10 s after Escape"
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
echo "out-of-memory test: the program took a $event_bytes-byte event under a limit of $memory_limit_kib KiB and ended with 0"
