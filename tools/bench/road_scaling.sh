#!/usr/bin/env bash
# Runs the request benchmark (bench_road_request, host lane) pinned with
# taskset to 1, 2, 4 and 8 cores, for bursts of 2, 5, 10 and 20 photos in
# every input mode, and prints the whole request time by core count with
# the speed-up, then the full table of the last run. The machine may be
# shared: `uptime` is recorded before and after every run and printed.
#
# Usage: tools/bench/road_scaling.sh [bench binary]
# Environment: CORES ("1 2 4 8"), FIRST_CPU (pin to FIRST_CPU..FIRST_CPU+k-1;
#   unset: the k CPUs that were idlest over the second before each run),
#   FILTER (benchmark regex, default every burst), REPS (3 repetitions, median),
#   OUT (results folder, default build/host/bench/road_results/<time>).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${1:-$root/build/host/bench/bench_road_request}
cores=${CORES:-1 2 4 8}
first=${FIRST_CPU:-}
filter=${FILTER:-^road/}
reps=${REPS:-3}
out=${OUT:-$root/build/host/bench/road_results/$(date -u +%Y%m%dT%H%M%S)}
[ -x "$bench" ] || { echo "no benchmark at $bench (build the host lane first)"; exit 1; }
command -v taskset > /dev/null || { echo "taskset is missing (util-linux)"; exit 1; }
mkdir -p "$out"
# Make the bursts once, outside the timed runs.
"$bench" --benchmark_filter='^$' > /dev/null 2>&1 || true
args=()
# The k CPUs with the most idle time over one second, as a taskset list.
idlest() {
  python3 - "$1" <<'PY'
import sys, time
def sample():
    out = {}
    for line in open('/proc/stat'):
        f = line.split()
        if f[0].startswith('cpu') and f[0] != 'cpu':
            v = list(map(int, f[1:]))
            out[int(f[0][3:])] = (v[3] + v[4], sum(v))
    return out
a = sample(); time.sleep(1); b = sample()
idle = sorted(b, key=lambda c: -(b[c][0] - a[c][0]) / max(1, b[c][1] - a[c][1]))
print(','.join(str(c) for c in sorted(idle[:int(sys.argv[1])])))
PY
}
for k in $cores; do
  if [ -n "$first" ]; then cpus="$first-$((first + k - 1))"; else cpus=$(idlest "$k"); fi
  echo "=== $k cores (cpus $cpus) ===" | tee -a "$out/uptime.txt"
  uptime | tee -a "$out/uptime.txt"
  taskset -c "$cpus" "$bench" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_out="$out/cores_$k.json" --benchmark_out_format=json \
    > "$out/cores_$k.txt" 2>&1
  uptime | tee -a "$out/uptime.txt"
  args+=("$k=$out/cores_$k.json")
done
python3 "$root/tools/bench/road_report.py" scaling "${args[@]}" | tee "$out/scaling.txt"
echo
last_k=${cores##* }
python3 "$root/tools/bench/road_report.py" table "$out/cores_$last_k.json" | tee "$out/table_cores_$last_k.txt"
echo "results in $out"
