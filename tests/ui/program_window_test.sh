#!/usr/bin/env bash
# Starts the program on the current display, waits for its window titled
# "Kalvor V3.0.0.15", saves a screenshot of the screen, presses Escape and
# expects the program to end with exit code 0.
# Usage: program_window_test.sh <kalvor executable> <artifact folder>
set -uo pipefail
program="$1"
artifacts="$2"
title="Kalvor V3.0.0.15"

if [ -z "${DISPLAY:-}" ]; then
  echo "program window test: no display; run it under xvfb-run" >&2
  exit 1
fi
mkdir -p "$artifacts"
work="$(mktemp -d)"
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A window manager gives the window the focus that the Escape key needs; when
# one runs already this one just ends.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

# The program's own per-user settings stay out of the test.
XDG_CONFIG_HOME="$work/config" "$program" >"$work/kalvor.log" 2>&1 &
app_pid=$!

window=""
for _ in $(seq 1 600); do   # up to a minute on a loaded machine
  window="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)"
  [ -n "$window" ] && break
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "program window test: the program ended before showing its window" >&2
    cat "$work/kalvor.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "program window test: no window titled \"$title\" appeared; windows now:" >&2
  xdotool search --onlyvisible --name . getwindowname %@ >&2 2>/dev/null
  exit 1
fi

sleep 1   # let it paint
import -window root "$artifacts/kalvor-dialog.png" || echo "program window test: screenshot failed" >&2
geometry="$(xdotool getwindowgeometry "$window")"
echo "$geometry"

xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape

status=""
for _ in $(seq 1 300); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid"
    status=$?
    app_pid=""
    break
  fi
  sleep 0.1
done
if [ -z "$status" ]; then
  echo "program window test: the program did not end after Escape" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "program window test: exit code $status, expected 0" >&2
  cat "$work/kalvor.log" >&2
  exit 1
fi
echo "program window test: window shown, screenshot in $artifacts/kalvor-dialog.png, ended with 0 after Escape"
