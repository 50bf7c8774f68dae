#!/usr/bin/python3
"""Face lists for smileblink_eval with the library's own face boxes: grey
PGM images, the face found by the face detector (QFD_*, through
smileblink_eye_cut, the way the pipeline finds it) and a label.

Usage:
  prepare_face_list.py lfw <data dir> <out dir> <cut tool> <first> <count>
      LFW photos (sorted by name) first..first+count-1, labelled open (1);
      the face kept is the detected one nearest the photo's centre.
  prepare_face_list.py video <data dir> <out dir> <cut tool> <labels.txt>
      every frame of bursts/talking_head_640x360.mp4; labels.txt holds
      "<frame number> <label>" lines (1 open, 0 closed); other frames are
      unlabelled (-1). The frame has two people: the face kept is the
      detected one nearest the speaker's face as the OpenCV DNN face
      detector in <data dir>/models finds it (a teacher that only says
      which face to keep; the box is the library's).
Writes <out dir>/list.txt (and the cut tool's faces.txt and levels.u8).
"""
import glob
import os
import subprocess
import sys

import cv2


def teacher(data):
    m = os.path.join(data, 'models')
    return cv2.dnn.readNetFromTensorflow(os.path.join(m, 'opencv_face_detector_uint8.pb'),
                                         os.path.join(m, 'opencv_face_detector.pbtxt'))


def speaker_centre(net, bgr):
    h, w = bgr.shape[:2]
    net.setInput(cv2.dnn.blobFromImage(bgr, 1.0, (300, 300), (104, 177, 123), False, False))
    best = None
    for d in net.forward()[0, 0]:
        if d[2] < 0.6:
            continue
        x0, y0, x1, y1 = d[3] * w, d[4] * h, d[5] * w, d[6] * h
        if best is None or (x1 - x0) * (y1 - y0) > best[2]:
            best = ((x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) * (y1 - y0))
    return None if best is None else best[:2]


def main():
    mode, data, outdir, tool = sys.argv[1:5]
    os.makedirs(outdir, exist_ok=True)
    inlist = os.path.join(outdir, 'in.txt')
    with open(inlist, 'w') as out:
        if mode == 'lfw':
            first, count = int(sys.argv[5]), int(sys.argv[6])
            files = sorted(glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))[first:first + count]
            for f in files:
                pgm = os.path.join(outdir, os.path.basename(f)[:-4] + '.pgm')
                cv2.imwrite(pgm, cv2.imread(f, cv2.IMREAD_GRAYSCALE))
                out.write('%s 1 -1 -1\n' % pgm)
        else:
            labels = {}
            if len(sys.argv) > 5:
                for line in open(sys.argv[5]):
                    p = line.split()
                    if len(p) == 2:
                        labels[int(p[0])] = int(p[1])
            net = teacher(data)
            cap = cv2.VideoCapture(os.path.join(data, 'bursts/talking_head_640x360.mp4'))
            n = 0
            while True:
                ok, bgr = cap.read()
                if not ok:
                    break
                c = speaker_centre(net, bgr)
                if c is not None:
                    pgm = os.path.join(outdir, 'frame%03d.pgm' % n)
                    cv2.imwrite(pgm, cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY))
                    out.write('%s %d %.1f %.1f\n' % (pgm, labels.get(n, -1), c[0], c[1]))
                n += 1
    subprocess.check_call([tool, inlist, outdir])
    with open(os.path.join(outdir, 'faces.txt')) as f, open(os.path.join(outdir, 'list.txt'), 'w') as out:
        for line in f:
            out.write(' '.join(line.split()[:6]) + '\n')


if __name__ == '__main__':
    main()
