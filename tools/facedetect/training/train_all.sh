#!/bin/sh
# Trains the six upright face cascades with 6 threads in all (the frontal
# pair first). Running it again resumes every cascade after its last
# checkpointed stage; finished cascades are skipped.
#   train_all.sh [DATA_DIR] [WORK_DIR]
root=$(cd "$(dirname "$0")/../../.." && pwd)
T=$root/build/train/tools/facedetect/training/face_cascade_trainer
D=${1:-/work/facemodels-work/data}
W=${2:-/work/facemodels-work}/ckpt
O=${2:-/work/facemodels-work}/out
mkdir -p "$W" "$O"
run() {
  [ -f "$O/$1_$2.bin" ] && return 0
  "$T" --family "$1" --pose "$2" --data "$D" --work "$W" --out "$O/$1_$2.bin" --threads "$3" \
    --candidates "$4" >> "$W/$1_$2.log" 2>&1
}
(run sparse frontal 2 1500; run sparse yaw60 2 800) &
(run haar frontal 2 1500; run haar yaw60 2 800) &
(run sparse roll30 1 800) &
(run haar roll30 1 800) &
wait
