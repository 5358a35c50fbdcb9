#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, once more with AddressSanitizer and UndefinedBehaviorSanitizer, the
# tests of code shared between threads with ThreadSanitizer, and the fuzz
# targets briefly. Every stage runs even when one before it failed; the last
# line counts all of them, and the exit status is non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")"
root="$PWD"
tools/install-deps.sh || exit 1
jobs="$(nproc)"

passed=0
failed=0
failed_stages=()

# Adds up a stage's "<passed> <failed>" lines read from standard input (the
# counts its runner printed), with one failure more when it failed without
# saying how many (a build that broke, a sanitizer that ended the process).
# $1 the stage's name, $2 its exit status.
count_stage() {
  local name="$1" status="$2" stage_passed=0 stage_failed=0 p f
  while read -r p f; do
    stage_passed=$((stage_passed + p))
    stage_failed=$((stage_failed + f))
  done
  if [ "$status" -ne 0 ] && [ "$stage_failed" -eq 0 ]; then stage_failed=1; fi
  passed=$((passed + stage_passed))
  failed=$((failed + stage_failed))
  if [ "$status" -ne 0 ]; then failed_stages+=("$name"); fi
}

run_suite() {
  local dir="$1"; shift
  local status=0
  mkdir -p "$dir"
  {
    tools/configure-build.sh "$dir" "$@" && cmake --build "$dir" -j"$jobs" &&
    # Window tests need an X server; xvfb-run gives them one, with a window
    # manager on it as on a user's desktop. The run's home and temporary
    # folders (the X server's, the window manager's, the tests') are in the
    # build's own test-scratch folder.
    (cd "$dir" && "$root/tools/scratch-session.sh" "$root/$dir/test-scratch" \
      xvfb-run -a -s "-screen 0 1920x1080x24" "$root/tools/with-window-manager.sh" \
      ctest --output-on-failure -j"$jobs")
  } 2>&1 | tee "$dir/ctest.log" || status=$?
  # ctest's last "NN% tests passed, F tests failed out of T".
  count_stage "$dir" "$status" < <(awk '/tests passed, [0-9]+ tests? failed out of/ { f = $4; t = $NF }
    END { if (t != "") print t - f, f }' "$dir/ctest.log")
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKALVOR_SANITIZE=ON -DKALVOR_BUILD_BENCH=OFF

status=0
mkdir -p build-tsan build-fuzz
# These start test and fuzz executables too: in a scratch session as well.
tools/scratch-session.sh "$root/build-tsan/test-scratch" tools/run-tsan.sh 2>&1 | tee build-tsan/run.log || status=$?
# googletest's "[  PASSED  ] N tests." and, for each failed test,
# "[  FAILED  ] Suite.Name (T ms)".
count_stage build-tsan "$status" < <(awk '/^\[  PASSED  \] [0-9]+ tests?\.$/ { print $4, 0 }
  /^\[  FAILED  \] [^ ]+ \([0-9]+ ms\)$/ { print 0, 1 }' build-tsan/run.log)

status=0
tools/scratch-session.sh "$root/build-fuzz/test-scratch" tools/run-fuzz.sh 2>&1 | tee build-fuzz/run.log || status=$?
# One line per target: "run-fuzz.sh: <target> ok" or "run-fuzz.sh: <target> failed ...".
count_stage build-fuzz "$status" < <(awk '/^run-fuzz\.sh: [a-z_]+ ok$/ { print 1, 0 }
  /^run-fuzz\.sh: [a-z_]+ failed/ { print 0, 1 }' build-fuzz/run.log)

[ ${#failed_stages[@]} -eq 0 ] || echo "test.sh: failed stages: ${failed_stages[*]}"
echo "test.sh: ${passed} passed, ${failed} failed"
[ ${#failed_stages[@]} -eq 0 ]
