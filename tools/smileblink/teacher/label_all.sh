#!/bin/sh
# Labels every face set in order (talking-head frames, GENKI-4K, LFW,
# SMILEsmileD, CMU pose), three processes at a time (LABEL_JOBS), into OUT
# (default build/training/teacher-labels of the checkout). Resumes where an
# earlier run stopped: sets with a .done file are skipped and rows already
# written are kept.
#   sh label_all.sh [--work OUT] [OUT] [DATA]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
case ${1:-} in
  --work) out=$2; shift 2 ;;
  -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d'; exit 0 ;;
  *) out=${1:-}; [ $# -gt 0 ] && shift ;;
esac
out=${out:-$root/build/training/teacher-labels}
data=${1:-$here/../../../../shared/data}
jobs=${LABEL_JOBS:-3}
mkdir -p "$out/frames"
[ -d "$here/node_modules" ] || (cd "$here" && npm ci --no-audit --no-fund)
if [ ! -f "$out/frames/frame274.ppm" ]; then
  # Frame N is the Nth decoded picture counted from 0 (no frame-rate
  # conversion), the numbering of the clip's eye labels.
  ffmpeg -v error -y -i "$data/bursts/talking_head_640x360.mp4" -fps_mode passthrough \
    -start_number 0 "$out/frames/frame%03d.ppm"
fi
for set in talking_head genki4k lfw smilesmiled cmu_pose; do
  [ -f "$out/$set.done" ] && continue
  k=0
  while [ $k -lt $jobs ]; do
    node "$here/label_faces.mjs" $set --data "$data" --out "$out" --shard $k/$jobs \
      2>>"$out/$set.log" &
    k=$((k + 1))
  done
  wait
  # A shard finishing first cannot see the others' rows yet; the last look
  # decides whether the set is complete.
  node "$here/label_faces.mjs" $set --data "$data" --out "$out" 2>>"$out/$set.log"
done
