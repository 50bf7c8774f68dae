#!/usr/bin/env bash
# Long fuzzing campaign over every libFuzzer target of the sanitizer lane.
#
# Usage: tools/fuzz/run_campaign.sh [seconds-per-target] [jobs] [target...]
#   seconds-per-target  default 3600
#   jobs                targets fuzzed at once, default 4
#   target...           only these targets (names as in CMake, e.g.
#                       fuzz_jpeg_decoder); default every target
# Environment:
#   FUZZ_WORK   work folder, default build/fuzz-campaign; per target
#               <work>/<target>/corpus (persistent: new inputs go there),
#               <work>/<target>/artifacts (crash-, leak-, timeout-, oom-
#               files), <work>/<target>/log.txt; reruns resume from both
#   FUZZ_BUILD  build folder of the sanitizer lane, default build/asan
#               (configured and built here when it holds no build yet)
#   FUZZ_BUILD_JOBS  parallel build jobs, default 6
# The seeds are the corpus folders the CMake rules give each target (read
# only). A target that stops on a finding is restarted for the rest of its
# time (at most 20 restarts), so one crash does not end its campaign.
# Writes <work>/summary.md: target, executions, exec/s, cov, ft, corpus
# size and findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-3600}
jobs=${2:-4}
shift $(( $# > 2 ? 2 : $# ))
only=("$@")
work=${FUZZ_WORK:-$root/build/fuzz-campaign}
build=${FUZZ_BUILD:-$root/build/asan}
build_jobs=${FUZZ_BUILD_JOBS:-6}
max_restarts=20

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
    -DOPTASNAP_SANITIZE=ON -DOPTASNAP_FUZZ=ON -DOPTASNAP_BENCH=OFF > "$build.configure.log"
fi
mkdir -p "$work"
# Every fuzz test is named fuzz.<target>; ctest knows a test's command
# only once its executable is built.
list_targets() {
  ctest --test-dir "$build" --show-only=json-v1 -L fuzz | python3 -c '
import json, os, sys
for t in json.load(sys.stdin)["tests"]:
    name = t["name"][len("fuzz."):]
    cmd = t.get("command", [])
    dirs = [a for a in cmd[1:] if not a.startswith("-")]
    print("\t".join([name, cmd[0] if cmd else "-"] + dirs))
'
}
selected=()
while IFS=$'\t' read -r name _; do
  if [ ${#only[@]} -gt 0 ]; then
    keep=0
    for o in "${only[@]}"; do [ "$o" = "$name" ] && keep=1; done
    [ $keep -eq 1 ] || continue
  fi
  selected+=("$name")
done < <(list_targets)
[ ${#selected[@]} -gt 0 ] || { echo "no fuzz target in $build matches (is OPTASNAP_FUZZ on?) ${only[*]}"; exit 1; }
cmake --build "$build" -j "$build_jobs" --target "${selected[@]}" > "$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log"; exit 1; }
# One line per target: name, executable, then its corpus folders.
list_targets > "$work/targets.tsv"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Fuzzes one target for its time, restarting after each finding.
campaign() {
  local name=$1 exe=$2; shift 2
  local dir=$work/$name seeds=()
  mkdir -p "$dir/corpus" "$dir/artifacts"
  for d in "$@"; do [ -d "$d" ] && seeds+=("$d"); done
  local start end left run=0
  start=$(date +%s)
  end=$((start + seconds))
  : > "$dir/log.txt"
  while :; do
    left=$((end - $(date +%s)))
    [ $left -gt 0 ] || break
    echo "=== run $run, $left s left" >> "$dir/log.txt"
    "$exe" -max_total_time=$left -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/" "$dir/corpus" "${seeds[@]}" >> "$dir/log.txt" 2>&1 || true
    run=$((run + 1))
    [ $run -le $max_restarts ] || break
  done
}

running=0
for name in "${selected[@]}"; do
  line=$(awk -F'\t' -v n="$name" '$1 == n' "$work/targets.tsv")
  IFS=$'\t' read -r -a fields <<< "$line"
  echo "$(date -u +%H:%M:%S) start $name"
  campaign "${fields[0]}" "${fields[1]}" "${fields[@]:2}" &
  running=$((running + 1))
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

# Summary from every target's log: executions summed over its runs, the
# last exec/s, cov and ft, the corpus size and the findings on disk.
python3 - "$work" "${selected[@]}" <<'PY'
import os, re, sys
work, names = sys.argv[1], sys.argv[2:]
rows = ["| target | executions | exec/s | cov | ft | corpus | findings |",
        "|---|---|---|---|---|---|---|"]
for n in names:
    d = os.path.join(work, n)
    try:
        text = open(os.path.join(d, "log.txt"), errors="replace").read()
    except OSError:
        text = ""
    execs = sum(int(x) for x in re.findall(r"stat::number_of_executed_units:\s*(\d+)", text))
    rate = re.findall(r"stat::average_exec_per_sec:\s*(\d+)", text)
    cov = re.findall(r"\bcov: (\d+)", text)
    ft = re.findall(r"\bft: (\d+)", text)
    corpus = len(os.listdir(os.path.join(d, "corpus"))) if os.path.isdir(os.path.join(d, "corpus")) else 0
    arts = sorted(os.listdir(os.path.join(d, "artifacts"))) if os.path.isdir(os.path.join(d, "artifacts")) else []
    kinds = {}
    for a in arts:
        k = a.split("-")[0]
        kinds[k] = kinds.get(k, 0) + 1
    found = ", ".join(f"{v} {k}" for k, v in sorted(kinds.items())) or "none"
    rows.append(f"| {n} | {execs} | {rate[-1] if rate else '-'} | {cov[-1] if cov else '-'} | "
                f"{ft[-1] if ft else '-'} | {corpus} | {found} |")
out = "\n".join(rows) + "\n"
open(os.path.join(work, "summary.md"), "w").write(out)
print(out, end="")
PY
echo "summary: $work/summary.md"
