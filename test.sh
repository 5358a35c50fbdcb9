#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, once more with AddressSanitizer and UndefinedBehaviorSanitizer, and
# the tests of code shared between threads with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
root="$PWD"
tools/install-deps.sh
jobs="$(nproc)"

passed=0
run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  # Window tests need an X server; xvfb-run gives them one, with a window
  # manager on it as on a user's desktop. Temporary files of the run (the
  # X server's, the window manager's) go to the build's own test-scratch
  # folder, where the tests keep theirs too.
  mkdir -p "$dir/test-scratch" && chmod 711 "$dir/test-scratch"
  (cd "$dir" && TMPDIR="$root/$dir/test-scratch" xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$root/tools/with-window-manager.sh" ctest --output-on-failure -j"$jobs") | tee "$dir/ctest.log"
  local total
  total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$dir/ctest.log" | tail -n 1)
  passed=$((passed + ${total:-0}))
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKALVOR_SANITIZE=ON -DKALVOR_BUILD_BENCH=OFF
tools/run-tsan.sh

if [ -x tools/run-fuzz.sh ]; then
  tools/run-fuzz.sh
fi
echo "test.sh: ${passed} passed, 0 failed"
