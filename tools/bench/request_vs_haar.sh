#!/usr/bin/env bash
# A whole mode-1 request with faces beside OpenCV's Haar cascade alone on
# the same thumbnails, both pinned to one core in one run.
#
# Usage: tools/bench/request_vs_haar.sh [bench_road_request]
# Environment:
#   CPU      the core both run on (default: the idlest over one second)
#   PHOTOS   photos of the request (default 10)
#   REPS     benchmark repetitions, median used (default 5)
#   SOURCE   burst source of the benchmark (default faces)
# Prints one table row: request ms, Haar ms, their ratio, with the load.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench=${1:-$root/build/host/bench/bench_road_request}
photos=${PHOTOS:-10}
reps=${REPS:-5}
source=${SOURCE:-faces}
python=/usr/bin/python3
[ -x "$bench" ] || { echo "no benchmark binary at $bench (build the host lane)"; exit 1; }

idlest_cpu() {  # the CPU with the most idle time over one second
  local a b
  a=$(grep '^cpu[0-9]' /proc/stat)
  sleep 1
  b=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$a") <(echo "$b") | awk '{n=NF/2; print $1, $(n+5)-$5}' | sort -k2 -n -r | head -1 | sed 's/^cpu//; s/ .*//'
}
cpu=${CPU:-$(idlest_cpu)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

load_before=$(cut -d' ' -f1 /proc/loadavg)
taskset -c "$cpu" "$bench" --benchmark_filter="^road/$source/jpeg/$photos/" \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_format=json > "$out/request.json" 2> "$out/request.err" ||
  { cat "$out/request.err"; exit 1; }
request_ms=$("$python" -c '
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        print("%.2f" % b["whole"])
        break
' "$out/request.json")
cache=${OPTA_ROAD_CACHE:-$(dirname "$bench")/road_bursts}/$source
read -r haar_ms faces size < <(taskset -c "$cpu" "$python" "$root/tools/bench/haar_thumbnails_time.py" \
  "$cache" "$photos" 30)
load_after=$(cut -d' ' -f1 /proc/loadavg)
ratio=$("$python" -c "print('%.2f' % ($request_ms / $haar_ms))")
echo "| request ($source, mode 1, $photos photos) | Haar cascade ($photos thumbnails $size, $faces faces) | ratio | cpu | load |"
echo "|---|---|---|---|---|"
echo "| $request_ms ms | $haar_ms ms | $ratio | $cpu | $load_before - $load_after |"
