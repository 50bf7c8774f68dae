#!/bin/bash
# The one command that remakes the blink detector's eye tables from the
# shared data: builds build/train (Release), cuts the face videos' labelled
# frames (video_eye_states.py frames), labels LFW, the SMILEsmileD crops,
# the talking-head clip and the videos' face crops with the landmark
# teacher (teacher/label_faces.mjs), calibrates the teacher's eye aspect
# opening on the training videos' hand labels and labels the photo faces
# with it (eye_ear_calibration.py: WORK_DIR/calibration, the agreement in
# WORK_DIR/calibration.log),
# trains both tables (train_eye_tables.sh with the training videos and the
# photo faces checked half open by eye, half_open_eye_faces.txt, whose
# candidates that calibrated score ranked: half_open_candidates.py), judges them on the face videos (video_eye_states.py
# measure: WORK_DIR/video_figures.txt) and on every evaluation list
# (eval_eye_tables.sh: WORK_DIR/eval.txt), and with --install copies them
# into smileblink/models. Each step prints how long it took; the log goes
# to WORK_DIR/run.log as well. Every step is skipped or resumed when its
# output is there, so a stopped run goes on where it stopped.
#
#   tools/smileblink/make_eye_tables.sh DATA_DIR WORK_DIR [--install]
#
# Run from anywhere; EYE_THREADS (default 4) sets the threads of the
# trainer and the processes of the teacher. The settings of
# train_eye_tables.sh (EYE_SEED, EYE_OPEN_HIT, ...) pass through;
# EYE_HALF_FACES= (empty) trains on no half-open photo faces, and with it
# EYE_PHOTO_STATES=WORK_DIR/calibration/photo_states.tsv takes the faces the
# calibrated teacher calls half open instead (the runs before the list);
# EYE_LOWERED_SHARE=0.25 adds lowered-lid copies of a quarter of the photo
# sets' open eyes as closed eyes (EYE_LOWERED_AS=undetermined: as open-table
# negatives only).
set -euo pipefail
data=$(cd "${1:?usage: make_eye_tables.sh DATA_DIR WORK_DIR [--install]}" && pwd)
work=${2:?work folder}
install=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build/train
bin=$build/tools/smileblink
py=/usr/bin/python3
threads=${EYE_THREADS:-4}
mkdir -p "$work"
work=$(cd "$work" && pwd)
teacher=$work/teacher-labels
exec > >(tee -a "$work/run.log") 2>&1

t0=$(date +%s)
. "$here/timed_steps.sh"

build_tools() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j4 --target smileblink_eye_cut smileblink_cascade_trainer smileblink_eye_miner \
    smileblink_eye_confirm smileblink_eval > /dev/null
}

video_frames() {
  [ -f "$work/videos/faces.tsv" ] || $py "$here/video_eye_states.py" frames "$data" "$work/videos"
}

# The sets the eye trainer reads (label_all.sh labels the smile trainer's
# GENKI-4K and the CMU photos too), in shards; a set with a .done file is
# complete. The talking-head clip's frames are cut as label_all.sh cuts them.
label() {
  [ -d "$here/teacher/node_modules" ] || (cd "$here/teacher" && npm ci --no-audit --no-fund)
  mkdir -p "$teacher/frames"
  [ -f "$teacher/frames/frame274.ppm" ] ||
    ffmpeg -v error -y -i "$data/bursts/talking_head_640x360.mp4" -fps_mode passthrough \
      -start_number 0 "$teacher/frames/frame%03d.ppm"
  local set k pids
  for set in talking_head lfw smilesmiled video_faces; do
    [ -f "$teacher/$set.done" ] && continue
    k=0 pids=()
    while [ $k -lt "$threads" ]; do
      node "$here/teacher/label_faces.mjs" $set --data "$data" --out "$teacher" \
        --images "$work/videos/crops" --shard $k/$threads 2>> "$teacher/$set.log" &
      pids+=($!)
      k=$((k + 1))
    done
    # By id: a bare wait would also wait for the log's tee above, which
    # only ends with the script.
    wait "${pids[@]}"
    node "$here/teacher/label_faces.mjs" $set --data "$data" --out "$teacher" --images "$work/videos/crops" \
      2>> "$teacher/$set.log"
  done
}

calibrate() {
  [ -f "$work/calibration/photo_states.tsv" ] ||
    $py "$here/eye_ear_calibration.py" "$data" "$teacher" "$work/videos" "$work/calibration" |
    tee "$work/calibration.log"
}

train() {
  (cd "$root" && EYE_VIDEO_DIR="$work/videos" EYE_THREADS=$threads \
    EYE_HALF_FACES=${EYE_HALF_FACES-$here/half_open_eye_faces.txt} EYE_PHOTO_STATES=${EYE_PHOTO_STATES-} \
    sh tools/smileblink/train_eye_tables.sh "$data" "$teacher" "$work/eyes" "$build")
}

figures() {
  $py "$here/video_eye_states.py" measure "$work/videos" "$bin/smileblink_eye_cut" "$bin/smileblink_eval" \
    "$work/eyes" | tee "$work/video_figures.txt"
  (cd "$root" && sh tools/smileblink/eval_eye_tables.sh "$data" "$work/eyes" "$work/lists" "$build") |
    tee "$work/eval.txt"
}

step build build_tools
step videos video_frames
step teacher label
step calibrate calibrate
step train train
step figures figures
if [ "$install" = --install ]; then
  cp "$work/eyes/closed.bin" "$root/smileblink/models/cascBlink_Save_Mem_Eye_Close.bin"
  cp "$work/eyes/open.bin" "$root/smileblink/models/cascBlink_Save_Mem_Eye_Open.bin"
  echo "installed the eye tables into smileblink/models (rebuild to compile them in)"
fi
echo "== all: $(( $(date +%s) - t0 )) s"
