#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a
# short time over its seeds. Exits non-zero when a target finds a crash; the
# input that crashed is kept in build-fuzz/artifacts/.
# A longer run (see README.md):   FUZZ_SECONDS=1800 tools/run-fuzz.sh
# One target only:                FUZZ_TARGETS=xml_parse_fuzz FUZZ_SECONDS=3600 tools/run-fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-12}"
targets=(${FUZZ_TARGETS:-xml_parse_fuzz xml_fuzz splitter_fuzz settings_fuzz base64_fuzz request_file_fuzz device_message_fuzz})

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVOR_BUILD_UI=OFF -DKALVOR_BUILD_BENCH=OFF -DKALVOR_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  seeds=()
  case "$target" in
    xml_fuzz) seeds=(fuzz/corpus); max_len=65536 ;;
    xml_parse_fuzz) seeds=(fuzz/seeds/xml_parse fuzz/corpus); max_len=262144 ;;
    *) seeds=("fuzz/seeds/$name"); max_len=65536 ;;
  esac
  # New inputs go to a folder of the build; the seeds in the tree stay as they are.
  work="build-fuzz/corpus-$name"
  mkdir -p "$work"
  echo "run-fuzz.sh: $target for ${seconds} s"
  log="build-fuzz/$name.log"
  status=0
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len="$max_len" \
    -artifact_prefix=build-fuzz/artifacts/"$name"- -print_final_stats=1 "$work" "${seeds[@]}" >"$log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "run-fuzz.sh: $target failed (exit $status); the input is in build-fuzz/artifacts/"
    exit 1
  fi
done
echo "run-fuzz.sh: no crash in ${seconds} s per target (${#targets[@]} targets)"
