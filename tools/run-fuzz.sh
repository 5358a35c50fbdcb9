#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a
# short time over its seed corpus. Exits non-zero when a target finds a crash.
# Run longer by hand with: FUZZ_SECONDS=600 tools/run-fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVOR_BUILD_UI=OFF -DKALVOR_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target xml_fuzz

# New inputs go to a scratch folder; the seed corpus in the tree stays as it is.
work="build-fuzz/corpus-xml"
mkdir -p "$work" build-fuzz/artifacts
build-fuzz/fuzz/xml_fuzz -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
  -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 "$work" fuzz/corpus
echo "run-fuzz.sh: no crash in ${seconds} s"
