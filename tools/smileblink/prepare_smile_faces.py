#!/usr/bin/python3
"""Collects the smile training and validation faces as 64 x 64 grey images.

Writes OUT/faces.u8 (N x 64 x 64 bytes) and OUT/faces.tsv, one line per
face: index, set, name, smile (1/0), yaw (radians, 0 when unknown),
held-out (1 held out, 0 training, 2 training face of the validation part).
GENKI-4K files whose number is a multiple of 5 and SMILEsmileD faces whose
name hashes to 0 mod 5 are held out: the trainer never sees them (GENKI's
smiles are its low numbers, so a split by number range would hold out no
smile). The validation part (GENKI numbers 1 mod 10, SMILEsmileD names
hashing to 1 mod 10) is trained on unless the trainer is told to hold it
back, to choose settings without looking at the held-out faces.
SMILE_VALIDATION_FOLD=r (1, 2, 3, 4, 6, 7, 8 or 9) makes the residue r
mod 10 the validation part instead, a second fold to confirm a setting on.

  /usr/bin/python3 prepare_smile_faces.py DATA_DIR OUT_DIR
  /usr/bin/python3 prepare_smile_faces.py DATA_DIR OUT_DIR lfw TEACHER_DIR

The lfw form writes a validation set only: the LFW photos 5000-5399 (in
name order, the people the eye work holds out too), whole photos scaled to
128 x 128 (OUT_DIR/faces.side holds 128), labelled by the face-api
teacher (smiling when its "happy" score is at least 0.666, not smiling at
most 0.2, left out between), with the teacher's face box (x, y, w, h in
the scaled photo) as four more columns, and OUT_DIR/teacher.tsv for the
big smiles. SMILEsmileD is cut from LFW photos, so some of these may have
been seen in training as SMILEsmileD crops.
"""
import os
import sys
import zlib

import cv2
import numpy as np


def grey64(path):
    im = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
    if im is None:
        return None
    if im.shape != (64, 64):
        im = cv2.resize(im, (64, 64), interpolation=cv2.INTER_AREA)
    return im


def lfw(data, out, teacher):
    os.makedirs(out, exist_ok=True)
    head, *lines = open(os.path.join(teacher, "lfw.tsv")).read().split("\n")
    head = head.split("\t")
    labels = {}
    for line in lines:
        f = line.split("\t")
        if len(f) == len(head) and f[head.index("happy")]:
            labels[os.path.basename(f[0])] = dict(zip(head, f))
    names = sorted(os.listdir(os.path.join(data, "faces/lfw")))[5000:5400]
    rows, images = [], []
    with open(os.path.join(out, "teacher.tsv"), "w") as t:
        for name in names:
            r = labels.get(name)
            if r is None:
                continue
            happy = float(r["happy"])
            smile = 1 if happy >= 0.666 else (0 if happy <= 0.2 else -1)
            if smile < 0:
                continue
            im = cv2.imread(os.path.join(data, "faces/lfw", name), cv2.IMREAD_GRAYSCALE)
            k = 128.0 / im.shape[1]
            images.append(cv2.resize(im, (128, 128), interpolation=cv2.INTER_AREA))
            box = [float(r[c]) * k for c in ("x", "y", "w", "h")]
            rows.append(("lfw", name, smile, 0.0, 1, box))
            m = float(r["mouth_open"])
            big = 1 if m >= 0.18 else (0 if m <= 0.13 else -1)
            t.write("lfw\t%s\t%d\t0\t-1\t-1\t-1\n" % (name, big))
    np.stack(images).astype(np.uint8).tofile(os.path.join(out, "faces.u8"))
    open(os.path.join(out, "faces.side"), "w").write("128\n")
    with open(os.path.join(out, "faces.tsv"), "w") as f:
        for i, r in enumerate(rows):
            f.write("%d\t%s\t%s\t%d\t%.4f\t%d\t%.1f\t%.1f\t%.1f\t%.1f\n" % ((i,) + r[:5] + tuple(r[5])))
    print("%d LFW faces, %d smiling" % (len(rows), sum(r[2] for r in rows)))


def main():
    data, out = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 4 and sys.argv[3] == "lfw":
        lfw(data, out, sys.argv[4])
        return
    os.makedirs(out, exist_ok=True)
    fold = int(os.environ.get("SMILE_VALIDATION_FOLD", "1"))
    if fold % 5 == 0 or not 0 < fold < 10:
        sys.exit("SMILE_VALIDATION_FOLD must be a residue mod 10 that is not held out")
    rows, images = [], []
    genki = os.path.join(data, "smile/genki4k")
    labels = open(os.path.join(genki, "labels.txt")).read().split("\n")
    for label in ("0", "1"):
        for name in sorted(os.listdir(os.path.join(genki, label))):
            number = int(name[4:8])
            fields = labels[number - 1].split()
            im = grey64(os.path.join(genki, label, name))
            if im is None:
                continue
            held = 1 if number % 5 == 0 else (2 if number % 10 == fold else 0)
            rows.append(("genki", name, int(fields[0]), float(fields[1]), held))
            images.append(im)
    ssd = os.path.join(data, "smile/smilesmiled")
    for folder, smile in (("negatives", 0), ("positives", 1)):
        for name in sorted(os.listdir(os.path.join(ssd, folder))):
            im = grey64(os.path.join(ssd, folder, name))
            if im is None:
                continue
            crc = zlib.crc32(name.encode())
            held = 1 if crc % 5 == 0 else (2 if crc % 10 == fold else 0)
            rows.append(("ssd", folder + "/" + name, smile, 0.0, held))
            images.append(im)
    np.stack(images).astype(np.uint8).tofile(os.path.join(out, "faces.u8"))
    with open(os.path.join(out, "faces.tsv"), "w") as f:
        for i, r in enumerate(rows):
            f.write("%d\t%s\t%s\t%d\t%.4f\t%d\n" % (i, r[0], r[1], r[2], r[3], r[4]))
    held = sum(r[4] == 1 for r in rows)
    valid = sum(r[4] == 2 for r in rows)
    print("%d faces (%d held out, %d in the validation part), %d smiling" %
          (len(rows), held, valid, sum(r[2] for r in rows)))


if __name__ == "__main__":
    main()
