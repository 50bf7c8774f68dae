#!/bin/bash
# The one command that remakes the smile tables from the face photos:
# collects the faces and the teacher's labels, cuts the mouth patches
# through the library's face detector (the face tables compiled in now),
# trains the seven smile tables, judges them on the held-out faces at
# every level (and OpenCV's smile cascade on the same faces), and with
# --install copies them into smileblink/models. Each step prints how long
# it took; the whole log goes to WORK_DIR/run.log as well.
#
#   tools/smileblink/train_smile_tables.sh DATA_DIR TEACHER_DIR WORK_DIR [threads 5] [--install]
#
# Run from the repository root; builds build/train (Release) first.
# SMILE_HOLD_VALIDATION=1 and SMILE_DROP_DISAGREE=d reach the trainer
# (smile_cascade_trainer.cpp); with SMILE_HOLD_VALIDATION=1 the evaluation
# judges the validation part of the training faces instead of the
# held-out faces. Trained tables found in WORK_DIR are resumed, not
# retrained: start from an empty WORK_DIR for a new run.
set -euo pipefail
data=${1:?usage: train_smile_tables.sh DATA_DIR TEACHER_DIR WORK_DIR [threads] [--install]}
teacher=${2:?teacher label folder}
work=${3:?work folder}
threads=${4:-5}
install=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build/train
bin=$build/tools/smileblink
py=/usr/bin/python3
mkdir -p "$work"
exec > >(tee -a "$work/run.log") 2>&1

t0=$(date +%s)
. "$here/timed_steps.sh"

step build bash -c "cmake -S '$root' -B '$build' -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  cmake --build '$build' -j$threads --target smile_prepare_patches smile_cascade_trainer smile_eval >/dev/null"
step faces $py "$here/prepare_smile_faces.py" "$data" "$work/data"
step teacher bash -c "$py '$here/prepare_smile_teacher.py' '$teacher' '$work/data/teacher.tsv' &&
  mkdir -p '$work/data_yaw' &&
  $py '$here/prepare_smile_teacher.py' '$teacher' '$work/data_yaw/teacher.tsv' genki"
step patches "$bin/smile_prepare_patches" "$work/data" "$threads"
ln -sf "$work/data/patches.u8" "$work/data/patches.tsv" "$work/data_yaw/"
for t in smile26 state kid yaw smile27 smile28 smile30; do
  d=$work/data
  # The turned-face table learns with GENKI's teacher mouths only.
  [ "$t" = yaw ] && d=$work/data_yaw
  step "train $t" bash -c "'$bin/smile_cascade_trainer' $t '$d' '$work' $threads > '$work/$t.log'"
  tail -n 1 "$work/$t.log"
done
split=
[ "${SMILE_HOLD_VALIDATION:-0}" != 0 ] && split=valid
evaluate() {
  local level=$1 out=${2:-}
  SMILE_TABLE_DIR=$work SMILE_EVAL_SPLIT=$split SMILE_EVAL_THREADS=$threads \
    "$bin/smile_eval" "$work/data" "$level" $out > "$work/eval_level$level.txt"
  cat "$work/eval_level$level.txt"
}
mkdir -p "$work/eval"
step "evaluate level 1" evaluate 1 "$work/eval"
step "OpenCV smile cascade" bash -c "$py '$here/opencv_smile_baseline.py' '$work/eval' $threads > '$work/eval_opencv.txt' &&
  cat '$work/eval_opencv.txt'"
for level in 0 2 3 4; do step "evaluate level $level" evaluate $level; done
if [ "$install" = --install ]; then
  step install "$here/install_smile_tables.sh" "$work"
fi
echo "== all: $(( $(date +%s) - t0 )) s"
