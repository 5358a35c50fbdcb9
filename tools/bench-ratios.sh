#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every one of them and prints one table
# of the comparisons they make with their alternatives: each prints lines
#   RATIO <name> <ours/alternative> goal<=<limit>   (or goal>=<limit>)
# whose value is a median over interleaved runs in one process.
#
#   tools/bench-ratios.sh [-j JOBS] [-b BUILD_DIR] [-k] [BENCH...]
#     -j   parallel build jobs (default 3)
#     -b   build folder (default build-release beside the sources)
#     -k   keep each benchmark's full output (printed after the table)
#     BENCH  only these benchmark executables (e.g. codec_bench long_bench)
#
# Exit status 0 when every goal is met, 1 when one is missed or a benchmark
# printed no ratio or failed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
jobs=3
keep=0
while getopts "j:b:k" option; do
  case $option in
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

# One executable per bench/*.cpp, named after the file.
if [ $# -gt 0 ]; then
  benches=("$@")
else
  benches=()
  for source in "$root"/bench/*.cpp; do benches+=("$(basename "$source" .cpp)"); done
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKALVOR_BUILD_BENCH=ON -DKALVOR_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${benches[@]}" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
failed=()
for bench in "${benches[@]}"; do
  echo "running $bench ..." >&2
  if ! "$build/bench/$bench" >"$scratch/$bench.out" 2>"$scratch/$bench.err"; then
    failed+=("$bench (exit status)")
  fi
  if ! grep -q '^RATIO ' "$scratch/$bench.out"; then
    failed+=("$bench (no ratio)")
  fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "Benchmark ratios (ours / alternative; Release build; $(nproc) cores;" \
     "load average $load_before before, $load_after after)"
status=0
for bench in "${benches[@]}"; do
  grep '^RATIO ' "$scratch/$bench.out" | sed "s/\$/ $bench/" || true
done | awk '
  BEGIN { printf "%-28s %9s  %-10s %-6s %s\n", "comparison", "ratio", "goal", "met", "benchmark"
          missed = 0 }
  {
    name = $2; value = $3; goal = $4; bench = $5
    limit = goal; sub(/^goal(<=|>=)/, "", limit)
    met = (goal ~ /^goal<=/) ? (value + 0 <= limit + 0) : (value + 0 >= limit + 0)
    if (!met) missed++
    printf "%-28s %9s  %-10s %-6s %s\n", name, value, substr(goal, 5), met ? "yes" : "NO", bench
  }
  END { exit missed > 0 }' || status=1

for problem in "${failed[@]+"${failed[@]}"}"; do
  echo "problem: $problem"
  status=1
done

if [ "$keep" = 1 ]; then
  for bench in "${benches[@]}"; do
    echo
    echo "==== $bench"
    cat "$scratch/$bench.out"
  done
fi
exit $status
