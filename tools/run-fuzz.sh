#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs them all at
# the same time, each for a short time over its seeds. Exits non-zero when a
# target finds a crash; the input that crashed is kept in build-fuzz/artifacts/.
# A longer run (see README.md):   FUZZ_SECONDS=1800 tools/run-fuzz.sh
# One target only:                FUZZ_TARGETS=xml_parse_fuzz FUZZ_SECONDS=3600 tools/run-fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-12}"
targets=(${FUZZ_TARGETS:-xml_parse_fuzz xml_fuzz xml_file_fuzz splitter_fuzz settings_fuzz base64_fuzz request_file_fuzz device_message_fuzz log_entry_fuzz})

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVOR_BUILD_UI=OFF -DKALVOR_BUILD_BENCH=OFF -DKALVOR_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

# Runs one target; its output goes to build-fuzz/<name>.log.
run_target() {
  local target="$1" name="${1%_fuzz}"
  local seeds=() options=(-max_len=65536)
  case "$target" in
    xml_fuzz) seeds=(fuzz/corpus) ;;
    # Inputs grow to the target's cap from the start, not only as far as
    # libFuzzer's slow length schedule gets in a short run.
    xml_parse_fuzz) seeds=(fuzz/seeds/xml_parse fuzz/corpus); options=(-max_len=262144 -len_control=0) ;;
    xml_file_fuzz) seeds=(fuzz/seeds/xml_file fuzz/corpus) ;;
    # Past the entry's cap of 64 KiB too.
    log_entry_fuzz) seeds=(fuzz/seeds/log_entry); options=(-max_len=70000) ;;
    *) seeds=("fuzz/seeds/$name") ;;
  esac
  # New inputs go to a folder of the build; the seeds in the tree stay as they are.
  local work="build-fuzz/corpus-$name"
  mkdir -p "$work"
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 "${options[@]}" \
    -artifact_prefix=build-fuzz/artifacts/"$name"- -print_final_stats=1 "$work" "${seeds[@]}" \
    >"build-fuzz/$name.log" 2>&1
}

mkdir -p build-fuzz/artifacts
# The targets' scratch folders (per-user folders, files they read and write)
# go here, in memory when the system offers that; a crashing target cannot
# remove its own.
KALVOR_FUZZ_SCRATCH="$(mktemp -d /dev/shm/kalvor-fuzz-run-XXXXXX 2>/dev/null || mktemp -d)"
export KALVOR_FUZZ_SCRATCH
trap 'rm -rf "$KALVOR_FUZZ_SCRATCH"' EXIT
echo "run-fuzz.sh: ${#targets[@]} targets at the same time for ${seconds} s"
pids=()
for target in "${targets[@]}"; do
  run_target "$target" &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  log="build-fuzz/${target%_fuzz}.log"
  echo "run-fuzz.sh: $target"
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "run-fuzz.sh: $target failed (exit $status); the input is in build-fuzz/artifacts/"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "run-fuzz.sh: crashes in ${failed[*]}"
  exit 1
fi
echo "run-fuzz.sh: no crash in ${seconds} s per target (${#targets[@]} targets)"
