#!/bin/sh
# Reproduces the committed face tables in one command: builds the trainer,
# prepares the face data from the shared data set, runs every training pass
# (train_all.sh, resumable) and writes the ten tables into facedetect/models.
#   reproduce_tables.sh [--data SHARED_DATA] [--work WORK_DIR] [--jobs N]
# SHARED_DATA defaults to ../shared/data beside the checkout, WORK_DIR to
# build/training/facedetect of the checkout.
set -e
root=$(cd "$(dirname "$0")/../../.." && pwd)
shared=$root/../shared/data
work=$root/build/training/facedetect
jobs=6
while [ $# -gt 0 ]; do
  case $1 in
    --data) shared=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "reproduce_tables.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
echo "== building the trainer into build/train"
cmake -S "$root" -B "$root/build/train" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/train" -j "$jobs" --target face_cascade_trainer face_model_export face_model_eval
if [ ! -d "$work/data" ]; then
  echo "== preparing the face data into $work/data"
  /usr/bin/python3 "$root/tools/facedetect/training/prepare_face_data.py" "$shared" "$work/data"
fi
echo "== training (resumes after the last checkpointed stage)"
sh "$root/tools/facedetect/training/train_all.sh" --work "$work"
echo "== exporting the tables into facedetect/models"
"$root/build/train/tools/facedetect/training/face_model_export" "$work/out10" "$root/facedetect/models"
