#!/usr/bin/env bash
# Builds the platform and common-library tests with ThreadSanitizer in
# build-tsan and runs them: the locks, events, threads and the other code
# shared between threads must show no data race.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVOR_BUILD_UI=OFF -DKALVOR_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j"$(nproc)" --target platform_tests common_tests

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# The suites whose code runs on several threads; the single-threaded rest
# only costs time here.
# Both suites run even when the first one fails.
status=0
build-tsan/tests/platform_tests --gtest_brief=1 \
  --gtest_filter='Handles*:Events*:Semaphores*:Threads*:Clocks*:VirtualMemory*:LogLibrary*' || status=1
build-tsan/tests/common_tests --gtest_brief=1 \
  --gtest_filter='Locks*:Semaphore*:Event*:FlaggedThread*:JoinThread*:OsThreads*:Random*:PageSize*:TimeInterval*' || status=1
[ "$status" -eq 0 ] || { echo "run-tsan.sh: failed" >&2; exit 1; }
echo "run-tsan.sh: no data race"
