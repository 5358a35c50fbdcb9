#!/usr/bin/env bash
# The wall-clock figures of the large-message window test: the longest time
# the real window could not take a key while a 64 MiB message arrived and was
# shown, and how long Escape then took to end the modal run (goal: under a
# second each on a quiet machine). The test itself checks the window thread's
# own CPU time, which a busy machine cannot stretch; this prints what a user
# would wait. Runs under xvfb-run when no display is set.
#
#   tools/window-stall.sh [BUILD_DIR] [RUNS]
#     BUILD_DIR  a build with tests/ui/ui_tests (default build)
#     RUNS       how many times to run the test (default 3)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs="${2:-3}"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" "$runs"
fi
[ -x "$build/tests/ui/ui_tests" ] || { echo "window-stall: no $build/tests/ui/ui_tests" >&2; exit 2; }
# The tests keep their files in the build's scratch folder.
mkdir -p "$build/test-scratch" && chmod 711 "$build/test-scratch"
status=0
for run in $(seq 1 "$runs"); do
  out=$(TMPDIR="$build/test-scratch" "$root/tools/with-window-manager.sh" \
        "$build/tests/ui/ui_tests" --gtest_filter='*LargeMessageResponsiveness*' 2>&1) || status=1
  grep -E '^longest stall|^\[  FAILED  \] [A-Z]' <<<"$out" | sed "s/^/run $run: /"
done
exit "$status"
