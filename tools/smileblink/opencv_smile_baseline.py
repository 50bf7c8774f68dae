#!/usr/bin/python3
"""OpenCV's haarcascade_smile on the faces smile_eval judged.

Reads OUT_DIR/list.txt that `smile_eval DATA_DIR LEVEL OUT_DIR` writes
(canvas file, face left top right bottom, smile label, big-smile label,
the smile detector's value) and runs the cascade on the lower half of
each face rectangle, as it is commonly used, with scale factor 1.1 and
minimum 20 neighbours; a face smiles when it finds anything. Prints the
balanced accuracy beside the smile detector's on the same faces, and the
cascade's best balanced accuracy over the neighbour minimum (chosen on
these very faces, so an upper bound).

  /usr/bin/python3 opencv_smile_baseline.py OUT_DIR [processes 1]
"""
import multiprocessing
import os
import sys

import cv2

CASCADE = "/usr/share/opencv4/haarcascades/haarcascade_smile.xml"
MINIMA = (1, 2, 3, 5, 8, 12, 16, 20, 25, 30, 40, 50, 60, 80)


def balanced(pairs):
    pos = [p for t, p in pairs if t]
    neg = [p for t, p in pairs if not t]
    tpr = sum(pos) / max(1, len(pos))
    tnr = sum(1 - p for p in neg) / max(1, len(neg))
    return tpr, tnr, (tpr + tnr) / 2


CASCADES = {}


def judge(job):
    """(truth, neighbours of the best detection, library says smile) of one face."""
    out, r = job
    cascade = CASCADES.get("smile")
    if cascade is None:
        cv2.setNumThreads(1)
        cascade = CASCADES["smile"] = cv2.CascadeClassifier(CASCADE)
    img = cv2.imread(os.path.join(out, r[0]), cv2.IMREAD_GRAYSCALE)
    left, top, right, bottom = (int(v) for v in r[1:5])
    h = bottom - top + 1
    roi = img[top + h // 2:bottom + 1, left:right + 1]
    # The largest neighbour minimum at which the cascade still finds
    # something (0: nothing at all).
    best = 0
    for k in MINIMA:
        if len(cascade.detectMultiScale(roi, scaleFactor=1.1, minNeighbors=k)) == 0:
            break
        best = k
    return int(r[5]), best, int(r[7]) > 0


def main():
    out = sys.argv[1]
    processes = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    rows = [l.split() for l in open(os.path.join(out, "list.txt")) if l.strip()]
    jobs = [(out, r) for r in rows]
    if processes > 1:
        with multiprocessing.Pool(processes) as pool:
            counts = pool.map(judge, jobs, chunksize=32)
    else:
        counts = [judge(j) for j in jobs]
    lib = balanced([(t, s) for t, _, s in counts])
    cv = balanced([(t, n >= 20) for t, n, _ in counts])
    print("%d faces (%d smiling)" % (len(counts), sum(t for t, _, _ in counts)))
    print("smile detector (QSSD):      smiling found %.3f, not smiling kept %.3f, balanced %.3f" % lib)
    print("haarcascade_smile, 20 nb.:  smiling found %.3f, not smiling kept %.3f, balanced %.3f" % cv)
    best = max(((balanced([(t, n >= k) for t, n, _ in counts]), k)
                for k in MINIMA), key=lambda x: x[0][2])
    print("haarcascade_smile, best minimum %d: smiling found %.3f, not smiling kept %.3f, balanced %.3f"
          % ((best[1],) + best[0]))


if __name__ == "__main__":
    main()
