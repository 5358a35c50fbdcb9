#!/usr/bin/env bash
# Follows the numbered steps of README.md's "Trying the program against it"
# word for word, with the mouse and the keyboard as a person would: the
# simulator started with the options step 1 gives, address, user, password and
# ports entered through the buttons the steps name, a Get and a Set on the
# short connection, then subscribing on the long connection until pictures
# arrive, and unsubscribing. Whatever the steps promise is checked in what
# the simulator saw and in the files the program wrote.
# Usage: program_readme_trial_test.sh <kalvor> <devsim> <README.md> <protocol_long folder> <artifact folder>
set -uo pipefail
program="$1"
devsim="$2"
readme="$3"
samples="$4"
artifacts="$5"
title="Kalvor V3.0.0.15"

mkdir -p "$artifacts"
fail() {
  echo "trial test: $*" >&2
  import -window root "$artifacts/kalvor-trial-failed.png" 2>/dev/null
  [ -f "$work/devsim.log" ] && sed 's/^/devsim: /' "$work/devsim.log" >&2
  [ -f "$work/config/ZQR/kalvor.log" ] && tail -n 40 "$work/config/ZQR/kalvor.log" >&2
  [ -s "$work/openbox.log" ] && sed 's/^/openbox: /' "$work/openbox.log" >&2
  echo "window manager: $(xprop -root _NET_SUPPORTING_WM_CHECK 2>&1)" >&2
  exit 1
}
# shellcheck source=program_test_lib.sh
. "$(dirname "$0")/program_test_lib.sh"
begin_program_test "trial test"

# ---- the steps as the README gives them ----
steps="$(sed -n '/^Trying the program against it:/,/^## /p' "$readme")"
[ -n "$steps" ] || fail "README.md has no section \"Trying the program against it:\""
# Step 1 names the simulator's options in a code span.
step1="$(printf '%s\n' "$steps" | sed -n '/^1\. /,/^2\. /p' | tr '\n' ' ')"
sim_options="$(printf '%s\n' "$step1" | sed -n 's/.*`build\/tools\/devsim\/devsim \([^`]*\)`.*/\1/p')"
[ -n "$sim_options" ] || fail "step 1 names no devsim command line"
password="$(printf '%s\n' "$sim_options" | sed -n 's/.*--password \([^ ]*\).*/\1/p')"
[ -n "$password" ] || fail "step 1 gives the simulator no --password"
# The captions the steps tell the reader to press must be the window's.
for caption in "Change IP/username/password" "Change OK" "Change Port" "Short connect send" "Long connect send" \
               "Long connect" "Send"; do
  printf '%s\n' "$steps" | tr '\n' ' ' | grep -qF "\"$caption\"" || fail "the steps do not name \"$caption\""
done

# The program saves pictures and looks for request files beside itself: run a copy.
mkdir -p "$work/bin" "$work/config/ZQR"
cp "$program" "$work/bin/kalvor"
[ -f "$(dirname "$program")/kalvor.ini" ] && cp "$(dirname "$program")/kalvor.ini" "$work/bin/"
# The trace lines show what was sent and received; nothing else is set up.
printf '[LOG]\nLogLevel=1\n' >"$work/config/ZQR/kalvor.ini"

# Step 1: the simulator with those options; it prints the two ports it chose.
# shellcheck disable=SC2086   # the options are words of the README's command line
start_simulator "$devsim" $sim_options

start_window_manager
HOME="$work" XDG_CONFIG_HOME="$work/config" "$work/bin/kalvor" >"$work/kalvor.out" 2>&1 &
app_pid=$!
wait_for_window "$title"
eval "$(xdotool getwindowgeometry --shell "$window")"   # WIDTH and HEIGHT

# ---- the window's controls, placed as its template places them ----
# The template (res/ZQR_Kalvor.dlg) gives every control in dialog units of a
# 979 x 577 dialog; the window is that dialog at its scale.
# The server hands clicks and keys to the program in the order they are made,
# so a step needs no pause; what a step must see first is polled for.
click_units() {   # x y (dialog units, the point to click)
  xdotool mousemove --window "$window" $(( $1 * WIDTH / 979 )) $(( $2 * HEIGHT / 577 )) click 1
}
keys() { xdotool key --clearmodifiers --delay 100 "$@"; }
type_text() { xdotool type --clearmodifiers --delay 30 "$1"; }
replace_field() {   # x y text: the field's whole text becomes text
  click_units "$1" "$2"
  keys ctrl+a
  type_text "$3"
}
change_ip_button() { click_units 448 14; }    # "Change IP/username/password" / "Change OK"
change_port_button() { click_units 832 14; }  # "Change Port" / "Change OK"
long_radio() { click_units 530 14; }          # "Long connect"
send_button() { click_units 339 36; }         # "Short connect send" / "Long connect send"
set_send_button() { click_units 624 36; }     # "Send" of the Set pane
set_pane() { click_units 783 300; }

# A row of the interface list: the list is given the keyboard, its first row
# selected (Home) and found by the selection's colour in the window's picture
# (each line of a strip of the list averaged, so that its text does not
# count); rows are that high.
click_list_row() {   # index
  click_units 100 560   # below the rows: the list takes the focus
  keys Home
  column=$(( 100 * WIDTH / 979 ))
  poll_until 20 "a selected row in the interface list" find_selected_row
  set -- "$1" $range
  local height=$(( $3 - $2 + 1 ))
  xdotool mousemove --window "$window" "$column" $(( $2 + height * $1 + height / 2 )) click 1
}
# Sets range to the first and last line of the selected row, once drawn.
find_selected_row() {
  range="$(xwd -silent -id "$window" | convert xwd:- -crop "80x${HEIGHT}+${column}+0" +repage -scale "1x${HEIGHT}!" -depth 8 txt:- |
    awk -F'[ ,:()]+' -v top=$(( 46 * HEIGHT / 577 )) '
      /^#/ || $2 < top || done { next }
      $5 - $3 > 60 { if (first == "") first = $2; last = $2; next }
      first != "" { done = 1 }
      END { print first, last }')"
  [ -n "${range// /}" ]
}

sim_saw() { grep -q "$1" "$work/devsim.log"; }
log_has() { grep -q "$1" "$work/config/ZQR/kalvor.log" 2>/dev/null; }

# Step 2: address, user and password, saved; then the two ports.
change_ip_button
replace_field 143 14 127.0.0.1
replace_field 251 14 admin
replace_field 353 14 "$password"
change_ip_button   # now captioned "Change OK"
settings="$work/config/ZQR/kalvor.ini"
poll_until 10 "the address, user and password being saved" grep -q '^Password=' "$settings"
grep -qx 'IP=127.0.0.1' "$settings" && grep -qx 'User=admin' "$settings" && grep -qxF "Password=$password" "$settings" ||
  fail "the saved settings are not what was entered: $(cat "$settings")"
change_port_button
replace_field 702 14 "$long_port"
replace_field 779 14 "$http_port"
change_port_button   # "Change OK"

# Step 3: module Image, interface GetImageConfig, sent on the short connection.
click_units 100 560
keys shift+Tab Down   # the module list: from "System" to "Image"
click_list_row 1      # GetImageConfig, after GetStreamCaps
send_button
poll_until 20 "GetImageConfig being answered" sim_saw 'devsim http: POST /GetImageConfig/1 -> '
sim_saw 'devsim http: POST /GetImageConfig/1 -> 200$' || fail "GetImageConfig was refused"
# The Set pane holds the Set request: five header lines, an empty line, the
# declaration, <config>, <image>, <frequency>, then <brightness>50</brightness>.
set_pane
keys ctrl+Home $(printf 'Down %.0s' $(seq 1 10)) Home $(printf 'Right %.0s' $(seq 1 12)) shift+Right shift+Right
type_text 77
set_send_button
poll_until 20 "the Set being answered" sim_saw 'devsim http: POST /SetImageConfig/1 -> '
sim_saw 'devsim http: POST /SetImageConfig/1 -> 200$' || fail "SetImageConfig was refused"
poll_until 20 "the Get being read again" test "$(grep -c 'devsim http: POST /GetImageConfig/1 -> 200$' "$work/devsim.log")" -ge 2
import -window root "$artifacts/kalvor-trial-short.png" || true
log_has '<brightness type="int32" min="0" max="100">77</brightness>' || fail "the Get read again does not show the new value"

# Step 4: the long connection, module Alarm, SetSubscribe, then SetUnSubscribe.
cp -r "$samples" "$work/bin/protocol_long"
long_radio
click_list_row 0   # SUBSCRIBE_SetSubscribe_test (the list is sorted)
send_button
poll_until 20 "the subscription being answered" sim_saw 'devsim long: POST /SetSubscribe -> '
sim_saw 'devsim long: POST /SetSubscribe -> 200$' || fail "SetSubscribe was refused"
pictures_saved() { [ -n "$(find "$work/bin/pic" -mindepth 2 -name '*.jpg' 2>/dev/null | head -n 1)" ]; }
poll_until 30 "pictures of pushed events being saved in pic/<smartType>/" pictures_saved
click_list_row 1   # SUBSCRIBE_SetUnSubscribe_test
send_button
poll_until 20 "the unsubscription being answered" sim_saw 'devsim long: POST /SetUnSubscribe -> '
sim_saw 'devsim long: POST /SetUnSubscribe -> 200$' || fail "SetUnSubscribe was refused (not the remembered address?)"
import -window root "$artifacts/kalvor-trial-long.png" || true

# Folders that exist already are no failure: saving many pictures warns of nothing.
! grep -q 'CreateDirectory failed' "$work/config/ZQR/kalvor.log" || fail "saving pictures logged folder warnings"

xdotool key --clearmodifiers Escape
wait_for_exit 100
[ -n "$status" ] || fail "the program did not end after Escape"
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
echo "trial test: every step of the README worked: $(find "$work/bin/pic" -name '*.jpg' | wc -l) pictures saved"
