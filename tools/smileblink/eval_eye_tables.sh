#!/bin/sh
# Judges a trainer's eye tables (WORK_DIR/closed.bin, open.bin) through the
# blink detector on every evaluation list: the held-out faces, their small
# dim copies and the held-out SMILEsmileD crops (written by the windows
# step), the talking-head clip's test burst (frames 70-114, never trained
# on) and its other frames (trained on), and LFW 5000-5399 at full size.
# Prints one confusion each.
#
# Usage: tools/smileblink/eval_eye_tables.sh DATA_DIR WORK_DIR LIST_DIR [BUILD_DIR]
#   (from the repository root; LIST_DIR receives the clip and LFW face
#   lists, cut once; WORK_DIR "-" judges the compiled-in tables)
set -eu
data=$1 work=$2 lists=$3 build=${4:-build/train}
py=/usr/bin/python3
tools=$(dirname "$0")
bin=$build/tools/smileblink
mkdir -p "$lists"
if [ ! -f "$lists/talkq/list.txt" ]; then
  $py "$tools/prepare_face_list.py" video "$data" "$lists/talkq" "$bin/smileblink_eye_cut" \
    "$tools/talking_head_eye_labels.txt" > /dev/null
  awk -v d="$lists/talkq" '{ f = substr($1, length($1) - 6, 3) + 0
    print > (d "/" ((f >= 70 && f <= 114) ? "burst.txt" : "trained.txt")) }' "$lists/talkq/list.txt"
fi
[ -f "$lists/lfwq/list.txt" ] ||
  $py "$tools/prepare_face_list.py" lfw "$data" "$lists/lfwq" "$bin/smileblink_eye_cut" 5000 400 > /dev/null
if [ "$work" != - ]; then
  SMILEBLINK_TABLE_DIR=$work
  export SMILEBLINK_TABLE_DIR
  faces=$work/faces
else
  faces=${FACES_DIR:-}
fi
run() {
  echo "== $1"
  "$bin/smileblink_eval" "$2" "$3" | tail -n 3
}
if [ -n "$faces" ]; then
  run "held out" blink "$faces/valid_list.txt"
  run "held out, small dim copies" blink "$faces/valid_dim_list.txt"
  run "held-out SMILEsmileD crops" blink "$faces/valid_ssd_list.txt"
fi
run "clip test burst (frames 70-114, held out)" blink "$lists/talkq/burst.txt"
run "clip other frames (trained on)" blink "$lists/talkq/trained.txt"
run "clip test burst, closed table alone" blink-closed-only "$lists/talkq/burst.txt"
run "LFW 5000-5399 full size" blink "$lists/lfwq/list.txt"
