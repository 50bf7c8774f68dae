#!/bin/sh
# Trains the six upright face cascades in seven passes, with at most 5 threads
# at a time (passes 3 to 5: 7, 6 and 6; passes 6 and 7: 1 and 2).
#   Pass 1: every cascade from nothing on the training scenes alone
#           (mirrored and half-step shifted), into WORK/ckpt and WORK/out.
#   Pass 2: the three scans again from their fifth stage on (and the
#           frontal LUT Haar verifier from its ninth), on the training
#           scenes, the extra scenes and their quarter turns (what the
#           other rotation classes see), into WORK/ckpt2 to ckpt4 and
#           WORK/out2: the frontal scan from its seventh stage once more at
#           a false-alarm rate of 0.1 with turned faces among the negatives
#           (its last two stages, which the detector never runs, again
#           with 10 features at most), the yaw scan from its ninth at a
#           95 % hit rate (at 99 % and more about 1 % of its few turned
#           faces, which no feature separates from the scenes, pin the
#           stage threshold at their score and the stage rejects almost
#           nothing), the roll scan from its ninth at 0.1 and 99 %. The
#           frontal run at 120 features is only needed for its first 10
#           stages, the yaw run at 99 % for its first 8.
#   Pass 3: the frontal scan once more from nothing, on the Caltech crops
#           and the extra frontal faces (LFW, GENKI-4K:
#           frontal_extra_train.u8) with the second pass's negatives and
#           turned faces among them from the first stage on, into
#           WORK/ckpt5, ckpt10, ckpt11 and WORK/out3: its first six stages,
#           then stages 7 to 10 with 16,000 negatives at a false-alarm rate
#           of 0.03 and up to 250 features, its last two (never run) with 10
#           features at most; the verifier, yaw and roll tables are the
#           second pass's. At most 7 threads.
#   Pass 4: the roll verifier and the yaw tables again, at most 6 threads,
#           into WORK/ckpt20 to ckpt22 and WORK/out4 (the frontal tables and
#           the roll scan are the third and second pass's): the roll
#           verifier from the first pass's eighth stage on the second pass's
#           negatives; the yaw scan and verifier from nothing on the turned
#           faces prepared anew (WORK/data_yaw: DATA_DIR with yaw_train.u8
#           from prepare_face_data.py --yaw-only, which boxes the GENKI-4K
#           crops on mean-grey padding with the box check and cuts them from
#           the photo mirrored at its edges), the scan's first six stages at
#           99 % and 0.15, the rest at 98 % and 0.1, the verifier with up to
#           120 features a stage from the seventh on.
#   Pass 5: the roll scan's last two stages and the roll and yaw
#           verifiers again on many more face-free scenes, 3 threads a run
#           (6 at a time), into WORK/ckpt50 and WORK/out8 (the frontal
#           tables and the yaw scan are the fourth pass's): WORK/data_neg is
#           WORK/data_yaw with neg_more/ from prepare_more_negatives.py (the
#           camera photos and decoder test pictures, and the LFW photos of
#           the people no table holds out, every face masked); the roll scan
#           from the second pass's eleventh stage at 0.1 and 99 %, the roll
#           verifier from the first pass's ninth, the yaw verifier from the
#           fourth pass's seventh, both verifiers with up to 120 features a
#           stage.
# Running it again resumes every cascade after its last checkpointed stage;
# finished cascades are skipped. face_model_export reads WORK/out10 (pass 7).
#   train_all.sh [--work WORK_DIR] [--data DATA_DIR] [DATA_DIR] [WORK_DIR]
# WORK_DIR defaults to build/training/facedetect of the checkout, DATA_DIR
# to WORK_DIR/data (what prepare_face_data.py wrote there).
root=$(cd "$(dirname "$0")/../../.." && pwd)
T=$root/build/train/tools/facedetect/training/face_cascade_trainer
D= W=
while [ $# -gt 0 ]; do
  case $1 in
    --work) W=$2; shift 2 ;;
    --data) D=$2; shift 2 ;;
    -h|--help) sed -n '2,/^root=/p' "$0" | sed '$d'; exit 0 ;;
    *) if [ -z "$D" ]; then D=$1; elif [ -z "$W" ]; then W=$1; else echo "unexpected argument $1" >&2; exit 2; fi
       shift ;;
  esac
done
W=${W:-$root/build/training/facedetect}
D=${D:-$W/data}
mkdir -p "$W/ckpt" "$W/out" "$W/ckpt2" "$W/ckpt3" "$W/ckpt4" "$W/out2" "$W/ckpt5" "$W/ckpt10" "$W/ckpt11" "$W/out3"
# run FAMILY POSE THREADS CANDIDATES CKPT OUTFILE [trainer options]
run() {
  f=$1 p=$2 t=$3 c=$4 k=$5 o=$6
  shift 6
  [ -f "$o" ] && return 0
  "$T" --family "$f" --pose "$p" --data "$D" --work "$W/$k" --out "$o" --threads "$t" --candidates "$c" \
    "$@" >> "$W/$k/${f}_$p.log" 2>&1
}
one() { run "$1" "$2" "$3" "$4" ckpt "$W/out/$1_$2.bin" --plain-negatives; }
(one sparse frontal 2 1500; one sparse yaw60 2 800) &
(one haar frontal 2 1500; one haar yaw60 2 800) &
(one sparse roll30 1 800; one haar roll30 1 800) &
wait
two() {  # family pose threads candidates keep [options]
  f=$1 p=$2 t=$3 c=$4 n=$5
  shift 5
  run "$f" "$p" "$t" "$c" ckpt2 "$W/out2/${f}_$p.bin" --from "$W/out/${f}_$p.bin" --keep "$n" "$@"
}
(run sparse frontal 2 1500 ckpt2 "$W/ckpt2/sparse_frontal_a.bin" --from "$W/out/sparse_frontal.bin" --keep 4 \
   --late-false 0.15
 run sparse frontal 2 1500 ckpt3 "$W/ckpt3/sparse_frontal_b.bin" --from "$W/ckpt2/sparse_frontal_a.bin" --keep 6 \
   --late-false 0.1 --late-budget 120 --turned-negatives
 run sparse frontal 1 1500 ckpt4 "$W/out2/sparse_frontal.bin" --from "$W/ckpt3/sparse_frontal_b.bin" --keep 10 \
   --late-false 0.1 --late-budget 10 --turned-negatives) &
(run sparse yaw60 2 800 ckpt2 "$W/ckpt2/sparse_yaw60_099.bin" --from "$W/out/sparse_yaw60.bin" --keep 4 \
   --late-hit 0.99 --late-false 0.15
 run sparse yaw60 2 800 ckpt3 "$W/out2/sparse_yaw60.bin" --from "$W/ckpt2/sparse_yaw60_099.bin" --keep 8 \
   --late-hit 0.95 --late-false 0.1) &
(run sparse roll30 1 800 ckpt2 "$W/ckpt2/sparse_roll30_a.bin" --from "$W/out/sparse_roll30.bin" --keep 4 \
   --late-false 0.15
 run sparse roll30 1 800 ckpt3 "$W/out2/sparse_roll30.bin" --from "$W/ckpt2/sparse_roll30_a.bin" --keep 8 \
   --late-hit 0.99 --late-false 0.1) &
wait
two haar frontal 2 1500 8 --turned-negatives
# The yaw and roll verifiers are the first pass's.
cp "$W/out/haar_yaw60.bin" "$W/out/haar_roll30.bin" "$W/out2/"
(run sparse frontal 4 1500 ckpt5 "$W/ckpt5/sparse_frontal_a.bin" --extra-positives --turned-negatives --stages 6
 run sparse frontal 4 1500 ckpt10 "$W/ckpt10/sparse_frontal_c.bin" --from "$W/ckpt5/sparse_frontal_a.bin" --keep 6 \
   --extra-positives --turned-negatives --late-false 0.03 --late-budget 250 --negatives 16000 --stages 10
 run sparse frontal 7 1500 ckpt11 "$W/out3/sparse_frontal.bin" --from "$W/ckpt10/sparse_frontal_c.bin" --keep 10 \
   --extra-positives --turned-negatives --late-false 0.1 --late-budget 10)
# The verifier, yaw and roll tables are the second pass's.
cp "$W/out2/sparse_yaw60.bin" "$W/out2/sparse_roll30.bin" "$W/out2/haar_frontal.bin" "$W/out2/haar_yaw60.bin" \
  "$W/out2/haar_roll30.bin" "$W/out3/"
# Pass 4. The turned faces prepared anew beside DATA_DIR (its yaw_val.u8
# stays the validation set: its people and photos are held out).
Y=$W/data_yaw
if [ ! -f "$Y/yaw_train.u8" ]; then
  mkdir -p "$Y"
  for f in "$D"/*; do
    case $(basename "$f") in yaw_train.u8|yaw_val.u8|yaw_val_framed.u8) ;; *) ln -sf "$f" "$Y/" ;; esac
  done
  cp "$D/yaw_val.u8" "$Y/"
  /usr/bin/python3 "$root/tools/facedetect/training/prepare_face_data.py" "$root/../shared/data" "$Y" --yaw-only \
    > "$Y/prepare.log" 2>&1
fi
mkdir -p "$W/ckpt20" "$W/ckpt21" "$W/ckpt22" "$W/out4"
(run haar roll30 2 800 ckpt20 "$W/out4/haar_roll30.bin" --from "$W/out/haar_roll30.bin" --keep 8) &
(D=$Y
 run haar yaw60 2 800 ckpt20 "$W/out4/haar_yaw60.bin" --late-budget 120) &
(D=$Y
 run sparse yaw60 2 800 ckpt21 "$W/ckpt21/sparse_yaw60_a.bin" --late-hit 0.99 --late-false 0.15 --stages 6
 run sparse yaw60 2 800 ckpt22 "$W/out4/sparse_yaw60.bin" --from "$W/ckpt21/sparse_yaw60_a.bin" --keep 6 \
   --late-hit 0.98 --late-false 0.1) &
wait
# The frontal tables are the third pass's, the roll scan the second pass's.
cp "$W/out3/sparse_frontal.bin" "$W/out3/haar_frontal.bin" "$W/out3/sparse_roll30.bin" "$W/out4/"
# Pass 5. More face-free scenes beside the fourth pass's data.
N=$W/data_neg
if [ ! -d "$N/neg_more" ]; then
  mkdir -p "$N"
  for f in "$Y"/*; do ln -sf "$(readlink -f "$f")" "$N/"; done
  /usr/bin/python3 "$root/tools/facedetect/training/prepare_more_negatives.py" "$root/../shared/data" "$N.tmp" \
    > "$W/prepare_more.log" 2>&1 && mv "$N.tmp/neg_more" "$N/" && rmdir "$N.tmp"
fi
mkdir -p "$W/ckpt50" "$W/out8"
D=$N
(run sparse roll30 3 800 ckpt50 "$W/out8/sparse_roll30.bin" --from "$W/out2/sparse_roll30.bin" --keep 10 \
   --late-hit 0.99 --late-false 0.1) &
(run haar roll30 3 800 ckpt50 "$W/out8/haar_roll30.bin" --from "$W/out/haar_roll30.bin" --keep 8 --late-budget 120
 run haar yaw60 3 800 ckpt50 "$W/out8/haar_yaw60.bin" --from "$W/out4/haar_yaw60.bin" --keep 6 --late-budget 120) &
wait
# The frontal tables and the yaw scan are the fourth pass's.
cp "$W/out4/sparse_frontal.bin" "$W/out4/haar_frontal.bin" "$W/out4/sparse_yaw60.bin" "$W/out8/"
# Pass 6 (operating point of the roll and yaw tables, no training): the
# fifth pass's four roll and yaw cascades with their late stages made
# stricter (face_cascade_trainer --tighten-from S --tighten-hit R: each of
# those stages gets the threshold that keeps R of the training faces the
# stages before it still accept, never a lower one than it had), on the
# fifth pass's data, into WORK/ckpt70 (logs) and WORK/out9r: the roll and
# yaw verifiers at 98 % from their ninth and seventh stage, the roll scan at
# 97 % from its eleventh, the yaw scan at 97 % from its seventh. Seconds, one
# thread; the tables are the same on every run. The frontal tables are
# copied from WORK/out8.
mkdir -p "$W/ckpt70" "$W/out9r"
tighten() {  # family pose first-stage hit-rate
  [ -f "$W/out9r/$1_$2.bin" ] && return 0
  "$T" --family "$1" --pose "$2" --data "$N" --work "$W/ckpt70" --out "$W/out9r/$1_$2.bin" \
    --from "$W/out8/$1_$2.bin" --tighten-from "$3" --tighten-hit "$4" >> "$W/ckpt70/$1_$2.log" 2>&1
}
tighten haar roll30 8 0.98
tighten haar yaw60 6 0.98
tighten sparse roll30 10 0.97
tighten sparse yaw60 6 0.97
cp "$W/out8/sparse_frontal.bin" "$W/out8/haar_frontal.bin" "$W/out9r/"
# Pass 7: the frontal LUT Haar verifier's stages 9 to 14 again, on the fifth
# pass's data (neg_more/ too) with the extra frontal faces and the turned
# faces among the negatives, from the sixth pass's verifier's first 8
# stages, 2 threads (about 24 minutes), into WORK/ckpt80 and WORK/out10;
# every other table is the sixth pass's.
mkdir -p "$W/ckpt80" "$W/out10"
run haar frontal 2 1500 ckpt80 "$W/out10/haar_frontal.bin" --from "$W/out9r/haar_frontal.bin" --keep 8 \
  --extra-positives --turned-negatives
for f in sparse_frontal sparse_yaw60 sparse_roll30 haar_yaw60 haar_roll30; do cp "$W/out9r/$f.bin" "$W/out10/"; done
