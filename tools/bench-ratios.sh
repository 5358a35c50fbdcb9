#!/usr/bin/env bash
# Builds the benchmarks in Release, runs every one of them and prints one table
# of the comparisons they make with their alternatives: each prints lines
#   RATIO <name> <ours/alternative> goal<=<limit>   (or goal>=<limit>)
# whose value is a median over interleaved runs in one process. Each benchmark
# runs in several rounds (all benchmarks once per round, one after the other),
# and the table gives for each comparison the median of its rounds and their
# range: a process can land in a slower or faster state of the machine's
# caches as a whole, which one round alone would take for the figure.
#
#   tools/bench-ratios.sh [-j JOBS] [-b BUILD_DIR] [-r ROUNDS] [-k] [BENCH...]
#     -j   parallel build jobs (default 3)
#     -b   build folder (default build-release beside the sources)
#     -r   rounds (default 5)
#     -k   keep each benchmark's full output of the last round (printed after
#          the table)
#     BENCH  only these benchmark executables (e.g. codec_bench long_bench)
#
# Exit status 0 when every goal is met by its median, 1 when one is missed or
# a benchmark printed no ratio or failed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
jobs=3
rounds=5
keep=0
while getopts "j:b:r:k" option; do
  case $option in
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    r) rounds=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
  esac
done
if ! [[ $rounds =~ ^[1-9][0-9]*$ ]]; then
  echo "bench-ratios: -r wants a number of rounds of at least 1" >&2
  exit 2
fi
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
: >"$scratch/ratios"
for ((round = 1; round <= rounds; round++)); do
  for bench in "${benches[@]}"; do
    echo "round $round of $rounds: running $bench ..." >&2
    if ! "$build/bench/$bench" >"$scratch/$bench.out" 2>"$scratch/$bench.err"; then
      failed+=("$bench (exit status, round $round)")
    fi
    if ! grep -q '^RATIO ' "$scratch/$bench.out"; then
      failed+=("$bench (no ratio, round $round)")
    fi
    { grep '^RATIO ' "$scratch/$bench.out" || true; } | sed "s/\$/ $bench/" >>"$scratch/ratios"
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "Benchmark ratios (ours / alternative; Release build; $(nproc) cores;" \
     "load average $load_before before, $load_after after; median of $rounds rounds)"
status=0
# Lines "RATIO name value goal bench", one per comparison and round, in the
# order first seen; the median decides whether the goal is met.
awk '
  function median(list, n,    v, i, j, t) {
    split(list, v, " ")
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    low = v[1]; high = v[n]
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  {
    name = $2
    if (!(name in count)) { order[++names] = name; goal[name] = $4; bench[name] = $5 }
    values[name] = values[name] " " $3; count[name]++
  }
  END {
    width = length("comparison")
    for (k = 1; k <= names; k++) if (length(order[k]) > width) width = length(order[k])
    printf "%-*s %9s  %-17s  %-10s %-6s %s\n", width, "comparison", "median", "range", "goal", "met", "benchmark"
    missed = 0
    for (k = 1; k <= names; k++) {
      name = order[k]; g = goal[name]
      m = median(values[name], count[name])
      limit = g; sub(/^goal(<=|>=)/, "", limit)
      met = (g ~ /^goal<=/) ? (m + 0 <= limit + 0) : (m + 0 >= limit + 0)
      if (!met) missed++
      printf "%-*s %9.3f  %-17s  %-10s %-6s %s\n", width, name, m, sprintf("%.3f-%.3f", low, high), substr(g, 5),
             met ? "yes" : "NO", bench[name]
    }
    exit missed > 0
  }' "$scratch/ratios" || status=1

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
