#!/bin/sh
# Trains the blink detector's closed-eye and open-eye tables from scratch:
# background windows, faces and eye patches through the library's face
# detector and the blink detector's own regions (LFW photos, their small and
# dim copies, SMILEsmileD crops and the talking-head clip's frames outside
# the held-out span 70-114, and with EYE_VIDEO_DIR the training face
# videos' labelled faces), eye windows labelled with the teacher's points,
# the checked closed-eye list, the clip's and the videos' labels (a
# half-open lid counts as closed), then two rounds of
# the two tables, 3 threads each (EYE_THREADS):
#   round 0 (WORK_DIR/round0): the tables from those windows alone;
#   round 1 (WORK_DIR): again, with the windows of the training eyes that
#     round 0 wrongly passes in the detector's own scan (the closed table
#     on open eyes, the open table on closed eyes) as more negatives; with
#     EYE_CONFIRM=1 also the windows the search confirms at the next level
#     with the scan level's normalisation factors, as round 0's tables
#     leave records on the training eyes (smileblink_eye_confirm: records of
#     the eye's own state near its centre as positives, of the other state
#     as negatives; tried, not in the committed tables).
# The closed table's stages after the second keep CLOSED_HIT of their
# closed eyes and may take CLOSED_BUDGET times the usual features (the
# mined negatives are hard), the open table's stages keep OPEN_HIT of its
# open eyes (a real eye gives a dozen framed windows and 3 are enough,
# while every open answer on a closed eye wins over the closed table). The tables end in WORK_DIR as
# closed.bin and open.bin; every step resumes or is skipped when run again.
#
# Usage: tools/smileblink/train_eye_tables.sh DATA_DIR TEACHER_DIR WORK_DIR [BUILD_DIR]
#   (from the repository root; BUILD_DIR defaults to build/train, a
#   Release build with the targets smileblink_eye_cut,
#   smileblink_cascade_trainer, smileblink_eye_miner, smileblink_eye_confirm
#   and smileblink_eval)
set -eu
data=$1 teacher=$2 work=$3 build=${4:-build/train}
py=/usr/bin/python3
tools=$(dirname "$0")
bin=$build/tools/smileblink
CLOSED_HIT=0.99 CLOSED_BUDGET=1.8 OPEN_HIT=${EYE_OPEN_HIT:-0.88} threads=${EYE_THREADS:-3}
# Round 1's open table (the one that ships) may keep another share than
# round 0's, whose tables only choose the mined windows.
FINAL_OPEN_HIT=${EYE_FINAL_OPEN_HIT:-$OPEN_HIT}
# Windows beside each closed eye, soft and dim, as open-table negatives.
EYE_CLOSED_NEAR_JITTER=100
# Settings tried beside the committed ones (the defaults reproduce them):
# closed eyes also framed down to EYE_CLOSED_FRAME_TOL below the framed
# scale (a video frame's shut eyes are smaller than framed at the scan
# levels), EYE_SQUEEZE_JITTER more framings of each closed eye squeezed shut
# as in a broad smile, EYE_MINED_LIMIT mined windows a stage in round 1,
# EYE_OPEN_HIT for OPEN_HIT (EYE_FINAL_OPEN_HIT for round 1's alone), EYE_CLIP_SHUT_JITTER extra framings of each
# shut eye of the clip's training frames. EYE_VIDEO_DIR (the folder of
# video_eye_states.py frames, whose crops the teacher labelled as
# TEACHER_DIR/video_faces.tsv), EYE_VIDEO_HALF, EYE_VIDEO_SHUT_JITTER and
# EYE_VIDEO_AROUND reach prepare_face_eye_windows.py, and so do
# EYE_HALF_FACES, EYE_PHOTO_STATES, EYE_HALF_JITTER, EYE_HALF_AS and
# EYE_TEACHER_OPEN_ONLY (the photo faces checked half open by eye, or those
# the calibrated teacher calls half open: negatives of the open table, or
# closed positives with EYE_HALF_AS=closed; make_eye_tables.sh points
# EYE_HALF_FACES at half_open_eye_faces.txt), and EYE_LOWERED_SHARE,
# EYE_LOWERED_JITTER and EYE_LOWERED_AS (lowered-lid copies of a share of
# the photo sets' open eyes, as closed positives or open-table negatives).
EYE_CLOSED_FRAME_TOL=${EYE_CLOSED_FRAME_TOL:-0.13}
EYE_SQUEEZE_JITTER=${EYE_SQUEEZE_JITTER:-0}
EYE_MINED_LIMIT=${EYE_MINED_LIMIT:-16000}
EYE_CLIP_SHUT_JITTER=${EYE_CLIP_SHUT_JITTER:-120}
# EYE_CONFIRM=1: the confirmation windows in round 1; EYE_CONFIRM_DIM_RATIO
# and EYE_CONFIRM_OPEN_POSITIVES (smileblink_eye_confirm, the trainer) pass
# through the environment.
EYE_CONFIRM=${EYE_CONFIRM:-0}
export EYE_CLOSED_NEAR_JITTER EYE_CLOSED_FRAME_TOL EYE_SQUEEZE_JITTER EYE_MINED_LIMIT EYE_CLIP_SHUT_JITTER
mkdir -p "$work/round0"
[ -f "$work/background/eye_neg.u8" ] || $py "$tools/prepare_eye_windows.py" "$data" "$work/background" > "$work/background.log"
[ -f "$work/faces/meta.npy" ] || $py "$tools/prepare_face_eye_windows.py" faces "$data" "$teacher" "$bin/smileblink_eye_cut" "$work/faces" $threads > "$work/faces.log"
[ -f "$work/faces/mine_list.txt" ] ||
  $py "$tools/prepare_face_eye_windows.py" windows "$data" "$teacher" "$work/faces" "$work/background" > "$work/windows.log"
pair() {  # work dir of the round, the open table's hit rate
  EYE_FEATURE_BUDGET=$CLOSED_BUDGET "$bin/smileblink_cascade_trainer" closed "$work/faces" "$1" $threads $CLOSED_HIT \
    > "$1/train_closed.log"
  "$bin/smileblink_cascade_trainer" open "$work/faces" "$1" $threads $2 > "$1/train_open.log"
}
pair "$work/round0" $OPEN_HIT
[ -f "$work/mined_neg_closed.u8" ] ||
  "$bin/smileblink_eye_miner" "$work/faces/mine_list.txt" "$work/round0" "$work" $threads 1 30 > "$work/mine.log"
if [ "$EYE_CONFIRM" = 1 ] && [ ! -f "$work/confirm_closed_pos.fac" ]; then
  "$bin/smileblink_eye_confirm" "$work/faces/mine_list.txt" "$work/round0" "$work" $threads 30 > "$work/confirm.log"
fi
pair "$work" $FINAL_OPEN_HIT
cat "$work/windows.log" "$work/mine.log"
[ "$EYE_CONFIRM" != 1 ] || cat "$work/confirm.log"
tail -n 1 "$work/train_closed.log" "$work/train_open.log"
