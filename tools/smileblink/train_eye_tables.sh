#!/bin/sh
# Trains the blink detector's closed-eye and open-eye tables from scratch:
# background windows, faces and eye patches through the library's face
# detector and the blink detector's own regions (LFW photos, their small and
# dim copies, SMILEsmileD crops and the talking-head clip's frames outside
# the held-out span 70-114), eye windows labelled with the teacher's points,
# the checked closed-eye list and the clip's labels, then the closed
# table (stages after the second keep 98% of their closed eyes) and the
# open table (88% of its open eyes: a real eye gives a dozen framed windows
# and 3 are enough, while every open answer on a closed eye wins over the
# closed table), 4 threads each. The tables end in WORK_DIR as
# closed.bin and open.bin; the trainer resumes from them when run again.
#
# Usage: tools/smileblink/train_eye_tables.sh DATA_DIR TEACHER_DIR WORK_DIR [BUILD_DIR]
#   (from the repository root; BUILD_DIR defaults to build/train, a
#   Release build with the targets smileblink_eye_cut,
#   smileblink_cascade_trainer and smileblink_eval)
set -eu
data=$1 teacher=$2 work=$3 build=${4:-build/train}
py=/usr/bin/python3
tools=$(dirname "$0")
bin=$build/tools/smileblink
mkdir -p "$work"
[ -f "$work/background/eye_neg.u8" ] || $py "$tools/prepare_eye_windows.py" "$data" "$work/background" > "$work/background.log"
[ -f "$work/faces/meta.npy" ] || $py "$tools/prepare_face_eye_windows.py" faces "$data" "$teacher" "$bin/smileblink_eye_cut" "$work/faces" 4 > "$work/faces.log"
$py "$tools/prepare_face_eye_windows.py" windows "$data" "$teacher" "$work/faces" "$work/background" > "$work/windows.log"
"$bin/smileblink_cascade_trainer" closed "$work/faces" "$work" 4 0.98 > "$work/train_closed.log"
"$bin/smileblink_cascade_trainer" open "$work/faces" "$work" 4 0.88 > "$work/train_open.log"
cat "$work/windows.log"
tail -n 1 "$work/train_closed.log" "$work/train_open.log"
