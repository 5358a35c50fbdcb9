#!/usr/bin/env bash
# Starts the device simulator on free ports of 127.0.0.1 with the program's
# default password (the one shipped in res/kalvor.ini) and prints what to
# enter in Kalvor's dialog. Runs until Ctrl+C.
#
#   tools/try-with-devsim.sh [devsim options...]     e.g. --events 5 --auth basic
#
# The simulator is taken from $KALVOR_BUILD (default: build) and built there
# when missing. The password goes to it through DEVSIM_PASSWORD, so it never
# shows in the process list.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${KALVOR_BUILD:-build}"
devsim="$build/tools/devsim/devsim"

# The value of Password in section CONFIG (names match without regard to case).
password="$(awk '
  /^[ \t]*\[/ { section = tolower($0); gsub(/[ \t\[\]]/, "", section); next }
  section == "config" {
    line = $0
    eq = index(line, "=")
    if (eq == 0) next
    key = tolower(substr(line, 1, eq - 1)); gsub(/^[ \t]+|[ \t]+$/, "", key)
    if (key != "password") next
    value = substr(line, eq + 1); gsub(/\r$/, "", value); gsub(/^[ \t]+|[ \t]+$/, "", value)
    if (value ~ /^".*"$/) value = substr(value, 2, length(value) - 2)
    print value; exit
  }' res/kalvor.ini)"
if [ -z "$password" ]; then
  echo "try-with-devsim.sh: res/kalvor.ini holds no Password in section CONFIG" >&2
  exit 1
fi

if [ ! -x "$devsim" ]; then
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" --target devsim -j"$(nproc)" >/dev/null
fi

ports="$(mktemp)"
cleanup() {
  if [ -n "${pid:-}" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -f "$ports"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

DEVSIM_PASSWORD="$password" "$devsim" --http-port 0 --long-port 0 "$@" >"$ports" &
pid=$!

# devsim prints its two ports as soon as it listens.
for _ in $(seq 1 100); do
  if [ "$(grep -c '^\(http\|long\) ' "$ports" || true)" -ge 2 ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.1
done
http_port="$(sed -n 's/^http 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$ports")"
long_port="$(sed -n 's/^long 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$ports")"
if [ -z "$http_port" ] || [ -z "$long_port" ]; then
  echo "try-with-devsim.sh: the simulator did not start (see the lines above)" >&2
  exit 1
fi

cat <<EOF
Device simulator running (pid $pid); Ctrl+C ends it.

In Kalvor ("Change IP/username/password", enter, "Change OK"):
  IP address  127.0.0.1
  username    admin (or the --user you gave)
  password    the default password from res/kalvor.ini (the field holds it
              unless you saved another one)
Then "Change Port", enter, "Change OK":
  Long port   $long_port
  Short port  $http_port

AUTH Digest works with the simulator's default --auth any; for AUTH Basic
start this script with --auth basic.

Long connection: the program looks for request files beside its executable:
  cp -r tools/devsim/samples/protocol_long $build/ui/
EOF

wait "$pid"
