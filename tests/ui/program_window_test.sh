#!/usr/bin/env bash
# Starts the program on the current display, waits for its window titled
# "Kalvor V3.0.0.15", saves a screenshot of the screen, presses Escape and
# expects the program to end with exit code 0.
# Usage: program_window_test.sh <kalvor executable> <artifact folder>
set -uo pipefail
program="$1"
artifacts="$2"
title="Kalvor V3.0.0.15"

mkdir -p "$artifacts"
fail() {
  echo "program window test: $*" >&2
  [ -f "$work/kalvor.log" ] && cat "$work/kalvor.log" >&2
  exit 1
}
# shellcheck source=program_test_lib.sh
. "$(dirname "$0")/program_test_lib.sh"
begin_program_test "program window test"

start_window_manager

# The program's own per-user settings stay out of the test.
HOME="$work" XDG_CONFIG_HOME="$work/config" "$program" >"$work/kalvor.log" 2>&1 &
app_pid=$!

wait_for_window "$title"
import -window root "$artifacts/kalvor-dialog.png" || echo "program window test: screenshot failed" >&2
geometry="$(xdotool getwindowgeometry "$window")"
echo "$geometry"

xdotool key --clearmodifiers Escape

wait_for_exit 300
[ -n "$status" ] || fail "the program did not end after Escape"
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
echo "program window test: window shown, screenshot in $artifacts/kalvor-dialog.png, ended with 0 after Escape"
