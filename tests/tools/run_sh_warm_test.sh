#!/usr/bin/env bash
# run.sh with its tools stood in for: it configures the build folder when it
# has no cache, its cache holds another build type, or its last configure
# failed, and otherwise only builds (a warm start does not configure again).
# $1: the source folder. KALVOR_TEST_SCRATCH_ROOT: where to work (ctest passes it).
test_name="run.sh warm"
. "$(dirname "$0")/stand_in_lib.sh"

cp "$source/run.sh" "$tree/"
cp "$source/tools/configure-build.sh" "$tree/tools/"
stub "$tree/tools/install-deps.sh" 'exit 0'
# cmake notes each call. Configuring writes the cache, and the Makefile
# only when it ends well (CONFIGURE_FAILS makes it fail after the cache, as a
# missing package does); building needs the Makefile and makes the program.
cat >"$stubs/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$CMAKE_CALLS"
if [ "$1" = -S ]; then
  printf 'CMAKE_BUILD_TYPE:STRING=%s\n' "$(printf '%s\n' "$@" | sed -n 's/^-DCMAKE_BUILD_TYPE=//p')" >"$4/CMakeCache.txt"
  [ -z "${CONFIGURE_FAILS:-}" ] || { echo "CMake Error: a package is missing" >&2; exit 1; }
  : >"$4/Makefile"
else
  [ -f build/Makefile ] || { echo "gmake: *** No rule to make target 'Makefile'.  Stop." >&2; exit 2; }
  mkdir -p build/ui && printf '#!/bin/sh\necho started\n' >build/ui/kalvor && chmod +x build/ui/kalvor
fi
STUB
chmod +x "$stubs/cmake"

# Runs run.sh (with the environment given as arguments); prints how many
# times it configured, then "started" or "failed".
run() {
  : >"$work/calls"
  if env CMAKE_CALLS="$work/calls" PATH="$stubs:$PATH" DISPLAY=:0 "$@" "$tree/run.sh" >"$work/out" 2>&1 &&
      grep -q '^started$' "$work/out"; then
    echo "$(grep -c '^-S ' "$work/calls") started"
  else
    echo "$(grep -c '^-S ' "$work/calls") failed"
  fi
}
# expect <configures> <started|failed> <what went wrong> [NAME=VALUE...]
expect() {
  local wanted="$1 $2" why="$3" got
  shift 3
  got="$(run "$@")"
  [ "$got" = "$wanted" ] || fail "$why (configured, outcome: $got; output: $(cat "$work/out"))"
}
mkdir -p "$tree/build"
expect 1 failed "a failing configure did not end run.sh" CONFIGURE_FAILS=1
expect 1 started "a folder whose configure failed was not configured again"
expect 0 started "a warm start configured again"
sed -i 's/=RelWithDebInfo$/=Debug/' "$tree/build/CMakeCache.txt"
expect 1 failed "a failing configure did not end run.sh" CONFIGURE_FAILS=1
expect 1 started "a cache of another build type whose configure failed was not configured again"
expect 0 started "a warm start configured again"
sed -i 's/=RelWithDebInfo$/=Debug/' "$tree/build/CMakeCache.txt"
expect 1 started "a cache of another build type was not configured again"
expect 0 started "a warm start configured again"
echo "run.sh warm: configures only when needed, and again after a failed configure"
