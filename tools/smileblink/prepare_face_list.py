#!/usr/bin/python3
"""Face lists for smileblink_eval: grey PGM images with the face rectangle
found by the OpenCV DNN face detector in /work/shared/data/models (a
teacher; the library's own face detector replaces it once its tables
exist). The rectangle is the teacher's box made square (side = the longer
side, same centre), the framing assumed for the library's face detector.

Usage:
  prepare_face_list.py lfw <data dir> <out dir> <first> <count>
      LFW photos (sorted by name) first..first+count-1, labelled open (1).
  prepare_face_list.py video <data dir> <out dir> <labels.txt>
      every frame of bursts/talking_head_640x360.mp4; labels.txt holds
      "<frame number> <label>" lines (1 open, 0 closed); other frames are
      unlabelled (-1).
"""
import glob
import os
import subprocess
import sys

import cv2
import numpy as np


def teacher(data):
    m = os.path.join(data, 'models')
    return cv2.dnn.readNetFromTensorflow(os.path.join(m, 'opencv_face_detector_uint8.pb'),
                                         os.path.join(m, 'opencv_face_detector.pbtxt'))


def best_face(net, bgr):
    h, w = bgr.shape[:2]
    net.setInput(cv2.dnn.blobFromImage(bgr, 1.0, (300, 300), (104, 177, 123), False, False))
    det = net.forward()[0, 0]
    best = None
    for d in det:
        if d[2] < 0.6:
            continue
        x0, y0, x1, y1 = d[3] * w, d[4] * h, d[5] * w, d[6] * h
        if best is None or (x1 - x0) * (y1 - y0) > best[2]:
            best = ((x0, y0, x1, y1), d[2], (x1 - x0) * (y1 - y0))
    if best is None:
        return None
    x0, y0, x1, y1 = best[0]
    side = max(x1 - x0, y1 - y0)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    l, t = int(round(cx - side / 2)), int(round(cy - side / 2))
    r, b = int(round(cx + side / 2)) - 1, int(round(cy + side / 2)) - 1
    return max(0, l), max(0, t), min(w - 1, r), min(h - 1, b)


def emit(net, bgr, pgm, label, out):
    face = best_face(net, bgr)
    if face is None:
        return
    cv2.imwrite(pgm, cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY))
    out.write('%s %d %d %d %d %d\n' % ((pgm,) + face + (label,)))


def main():
    mode, data, outdir = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(outdir, exist_ok=True)
    net = teacher(data)
    with open(os.path.join(outdir, 'list.txt'), 'w') as out:
        if mode == 'lfw':
            first, count = int(sys.argv[4]), int(sys.argv[5])
            files = sorted(glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))[first:first + count]
            for f in files:
                bgr = cv2.imread(f)
                emit(net, bgr, os.path.join(outdir, os.path.basename(f)[:-4] + '.pgm'), 1, out)
        else:
            labels = {}
            if len(sys.argv) > 4:
                for line in open(sys.argv[4]):
                    p = line.split()
                    if len(p) == 2:
                        labels[int(p[0])] = int(p[1])
            cap = cv2.VideoCapture(os.path.join(data, 'bursts/talking_head_640x360.mp4'))
            n = 0
            while True:
                ok, bgr = cap.read()
                if not ok:
                    break
                emit(net, bgr, os.path.join(outdir, 'frame%03d.pgm' % n), labels.get(n, -1), out)
                n += 1


if __name__ == '__main__':
    main()
