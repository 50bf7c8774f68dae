#!/usr/bin/env bash
# Runs the request benchmark (bench_road_request, host lane) unpinned, for
# bursts of 2, 5, 10 and 20 photos in every input mode, and prints the
# per-stage times, the memory beside the arena and the three most
# expensive steps of every burst. `uptime` is recorded around the run.
#
# Usage: tools/bench/road_table.sh [bench binary]
# Environment: FILTER (benchmark regex), REPS (3 repetitions, median),
#   OUT (results folder, default build/host/bench/road_results/<time>).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${1:-$root/build/host/bench/bench_road_request}
filter=${FILTER:-^road/}
reps=${REPS:-3}
out=${OUT:-$root/build/host/bench/road_results/$(date -u +%Y%m%dT%H%M%S)}
[ -x "$bench" ] || { echo "no benchmark at $bench (build the host lane first)"; exit 1; }
mkdir -p "$out"
"$bench" --benchmark_filter='^$' > /dev/null 2>&1 || true
uptime | tee "$out/uptime.txt"
"$bench" --benchmark_filter="$filter" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/all_cores.json" --benchmark_out_format=json > "$out/all_cores.txt" 2>&1
uptime | tee -a "$out/uptime.txt"
python3 "$root/tools/bench/road_report.py" table "$out/all_cores.json" | tee "$out/table.txt"
echo "results in $out"
