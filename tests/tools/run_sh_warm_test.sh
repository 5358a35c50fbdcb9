#!/usr/bin/env bash
# run.sh with its tools stood in for: it configures the build folder when it
# has no cache or its cache holds another build type, and otherwise only
# builds (a warm start does not configure again).
# $1: the source folder. KALVOR_TEST_SCRATCH_ROOT: where to work (ctest passes it).
test_name="run.sh warm"
. "$(dirname "$0")/stand_in_lib.sh"

cp "$source/run.sh" "$tree/"
cp "$source/tools/configure-build.sh" "$tree/tools/"
stub "$tree/tools/install-deps.sh" 'exit 0'
# cmake notes each call; configuring writes the cache, building the program.
cat >"$stubs/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$CMAKE_CALLS"
if [ "$1" = -S ]; then
  printf 'CMAKE_BUILD_TYPE:STRING=%s\n' "$(printf '%s\n' "$@" | sed -n 's/^-DCMAKE_BUILD_TYPE=//p')" >"$4/CMakeCache.txt"
else
  mkdir -p build/ui && printf '#!/bin/sh\necho started\n' >build/ui/kalvor && chmod +x build/ui/kalvor
fi
STUB
chmod +x "$stubs/cmake"

# Runs run.sh; prints how many times it configured.
configures() {
  : >"$work/calls"
  CMAKE_CALLS="$work/calls" PATH="$stubs:$PATH" DISPLAY=:0 "$tree/run.sh" >"$work/out" 2>&1 ||
    fail "run.sh failed: $(cat "$work/out")"
  grep -q '^started$' "$work/out" || fail "the program was not started"
  grep -c '^-S ' "$work/calls"
}
mkdir -p "$tree/build"
[ "$(configures)" = 1 ] || fail "a build folder without cache was not configured"
[ "$(configures)" = 0 ] || fail "a warm start configured again"
sed -i 's/=RelWithDebInfo$/=Debug/' "$tree/build/CMakeCache.txt"
[ "$(configures)" = 1 ] || fail "a cache of another build type was not configured again"
[ "$(configures)" = 0 ] || fail "a warm start configured again"
echo "run.sh warm: configures only when needed"
