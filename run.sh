#!/usr/bin/env bash
# Installs what is missing, builds the program (only it: the tests, benchmarks
# and the simulator have commands of their own), and starts Kalvor.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/configure-build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target kalvor
if [ ! -x build/ui/kalvor ]; then
  echo "run.sh: build/ui/kalvor was not built (is the window toolkit installed? KALVOR_BUILD_UI=ON?)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display available (DISPLAY is not set); the program needs a graphical session." >&2
  exit 3
fi
exec build/ui/kalvor "$@"
