#!/usr/bin/python3
"""Collects the smile training and validation faces as 64 x 64 grey images.

Writes OUT/faces.u8 (N x 64 x 64 bytes) and OUT/faces.tsv, one line per
face: index, set, name, smile (1/0), yaw (radians, 0 when unknown),
held-out (1/0). GENKI-4K files whose number is a multiple of 5 and
SMILEsmileD faces whose name hashes to 0 mod 5 are held out: the trainer
never sees them (GENKI's smiles are its low numbers, so a split by number
range would hold out no smile).

  /usr/bin/python3 prepare_smile_faces.py DATA_DIR OUT_DIR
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


def main():
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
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
            rows.append(("genki", name, int(fields[0]), float(fields[1]), int(number % 5 == 0)))
            images.append(im)
    ssd = os.path.join(data, "smile/smilesmiled")
    for folder, smile in (("negatives", 0), ("positives", 1)):
        for name in sorted(os.listdir(os.path.join(ssd, folder))):
            im = grey64(os.path.join(ssd, folder, name))
            if im is None:
                continue
            held = int(zlib.crc32(name.encode()) % 5 == 0)
            rows.append(("ssd", folder + "/" + name, smile, 0.0, held))
            images.append(im)
    np.stack(images).astype(np.uint8).tofile(os.path.join(out, "faces.u8"))
    with open(os.path.join(out, "faces.tsv"), "w") as f:
        for i, r in enumerate(rows):
            f.write("%d\t%s\t%s\t%d\t%.4f\t%d\n" % (i, r[0], r[1], r[2], r[3], r[4]))
    held = sum(r[4] for r in rows)
    print("%d faces (%d held out), %d smiling" % (len(rows), held, sum(r[2] for r in rows)))


if __name__ == "__main__":
    main()
