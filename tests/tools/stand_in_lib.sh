# Shared steps of the tests of the top-level scripts: a copy of the script in
# a scratch tree whose tools, and the programs it calls, are stood in for.
# Source it with the test's name in $test_name and the source folder in $1.

set -uo pipefail
source="$1"
fail() { echo "$test_name: $*" >&2; exit 1; }
# $work (removed at exit) in the build's test-scratch folder, which ctest
# names in KALVOR_TEST_SCRATCH_ROOT; the copied tree in $tree, stand-in
# programs (put first on PATH) in $stubs.
work="$(mktemp -d "$KALVOR_TEST_SCRATCH_ROOT/kalvor-test-home-$$-XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
tree="$work/tree" stubs="$work/stubs"
mkdir -p "$tree/tools" "$stubs"
# stub <file> <script body>: an executable bash script.
stub() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"$1" && chmod +x "$1"; }
