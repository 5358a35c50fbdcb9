#!/usr/bin/env bash
# test.sh with its tools and runners stood in for: a red suite in the
# sanitizer build (and a data race) does not stop the later stages, the last line counts every
# stage's tests, the exit status says something failed, and the suites run
# with their home and temporary folders in the build's test-scratch folder.
# $1: the source folder. KALVOR_TEST_SCRATCH_ROOT: where to work (ctest passes it).
test_name="test.sh stages"
. "$(dirname "$0")/stand_in_lib.sh"

cp "$source/test.sh" "$tree/"
cp "$source/tools/configure-build.sh" "$source/tools/scratch-session.sh" "$tree/tools/"
stub "$tree/tools/install-deps.sh" 'exit 0'
stub "$tree/tools/with-window-manager.sh" 'exec "$@"'
stub "$tree/tools/run-tsan.sh" 'echo "[  PASSED  ] 3 tests."; echo "[  FAILED  ] Locks.Race (12 ms)"; exit 1'
stub "$tree/tools/run-fuzz.sh" 'echo "run-fuzz.sh: a_fuzz ok"; echo "run-fuzz.sh: b_fuzz ok"'
stub "$stubs/cmake" 'exit 0'
stub "$stubs/xvfb-run" 'while [ "${1:-}" = -a ] || [ "${1:-}" = -s ]; do [ "$1" = -s ] && shift; shift; done; exec "$@"'
# The normal build passes 5 of 5; the sanitizer build fails 2 of 5. Either
# fails when it does not run in the scratch session.
stub "$stubs/ctest" 'case "$HOME|$TMPDIR" in "$PWD/test-scratch/"*"|$PWD/test-scratch/"*) ;; *) echo "ctest: HOME=$HOME TMPDIR=$TMPDIR"; exit 9 ;; esac
if [ "${PWD##*/}" = build ]; then echo "100% tests passed, 0 tests failed out of 5"; exit 0; fi
echo "60% tests passed, 2 tests failed out of 5"; exit 8'

# A home of its own: the session drops PATH entries inside the home, and the
# stubs may lie in the real one.
mkdir "$work/home"
HOME="$work/home" PATH="$stubs:$PATH" "$tree/test.sh" >"$work/out" 2>&1
status=$?
cat "$work/out"
[ "$status" -ne 0 ] || fail "exit status 0 although a suite failed"
grep -q '^\[  PASSED  \] 3 tests\.$' "$work/out" || fail "the ThreadSanitizer stage did not run"
grep -q '^run-fuzz\.sh: b_fuzz ok$' "$work/out" || fail "the fuzz stage did not run"
[ "$(tail -n 1 "$work/out")" = "test.sh: 13 passed, 3 failed" ] || fail "last line: $(tail -n 1 "$work/out")"
echo "test.sh stages: all ran, counted, and failed as they should"
