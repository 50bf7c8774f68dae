#!/usr/bin/python3
"""Validation frames for the end-to-end comparison and OpenCV's numbers on
them: LFW faces (never used in training) pasted at several sizes into the
held-out face-free scenes at 640 x 480, plus the scenes alone. Writes the
frames and their face boxes (the trainer's framing) to OUT_DIR/composite/
and prints, for haarcascade_frontalface_alt2 and
lbpcascade_frontalface_improved, the detection rate, false positives per
frame and milliseconds per 640 x 480 frame, matched as face_detector_eval
matches the library's detector on the same frames.

  opencv_reference.py DATA_DIR OUT_DIR      (Debian's /usr/bin/python3)
"""
import glob
import os
import sys
import time

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import prepare_face_data as prep  # noqa: E402

# The trainer's framing square in a 36 x 36 crop (face_samples.h).
FRAME_SIDE, FRAME_CX, FRAME_CY = 24.0, 18.0, 19.0


def make_frames(data, out):
    net = prep.teacher(data)
    files = sorted(glob.glob(os.path.join(data, 'faces/caltech_crops/*.jpg')))
    crops = [cv2.imread(f, cv2.IMREAD_GRAYSCALE) for f in files[:300]]
    rel = prep.calibrate(net, crops)
    scenes = sorted(glob.glob(os.path.join(out, 'neg_val/*.pgm')))
    lfw = sorted(glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))[3::12][:240]
    rng = np.random.RandomState(7)
    d = os.path.join(out, 'composite')
    os.makedirs(d, exist_ok=True)
    truth = []
    for i, f in enumerate(lfw):
        g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
        b = prep.best_box(net, g)
        if b is None:
            continue
        # The framing square of this face in the LFW photo.
        bw, bh = b[2] - b[0], b[3] - b[1]
        crop = 0.5 * (bw / (rel[2] - rel[0]) + bh / (rel[3] - rel[1]))  # 36-pixel crop side
        side = crop * FRAME_SIDE / 36.0
        cx = b[0] - rel[0] * crop + FRAME_CX / 36.0 * crop
        cy = b[1] - rel[1] * crop + FRAME_CY / 36.0 * crop
        size = [32, 48, 72, 110][i % 4]
        k = size / side
        small = cv2.resize(g, (int(g.shape[1] * k), int(g.shape[0] * k)), interpolation=cv2.INTER_AREA)
        sc = cv2.resize(cv2.imread(scenes[i % len(scenes)], cv2.IMREAD_GRAYSCALE), (640, 480))
        half = int(size * 0.8)
        x = rng.randint(half, 640 - half)
        y = rng.randint(half, 480 - half)
        fx, fy = int(cx * k), int(cy * k)
        for yy in range(-half, half):
            for xx in range(-half, half):
                sy, sx = fy + yy, fx + xx
                if 0 <= sy < small.shape[0] and 0 <= sx < small.shape[1]:
                    sc[y + yy, x + xx] = small[sy, sx]
        name = 'face_%04d.pgm' % i
        cv2.imwrite(os.path.join(d, name), sc)
        truth.append((name, x - size / 2.0, y - size / 2.0, float(size)))
    with open(os.path.join(d, 'truth.txt'), 'w') as t:
        for name, x, y, s in truth:
            t.write('%s %.1f %.1f %.1f\n' % (name, x, y, s))
    for j, f in enumerate(scenes):
        cv2.imwrite(os.path.join(d, 'scene_%04d.pgm' % j), cv2.resize(cv2.imread(f, cv2.IMREAD_GRAYSCALE), (640, 480)))
    return d


def iou(det, gt):
    x, y, w, h = det
    gx, gy, gs = gt
    iw = min(x + w, gx + gs) - max(x, gx)
    ih = min(y + h, gy + gs) - max(y, gy)
    if iw <= 0 or ih <= 0:
        return 0.0
    inter = iw * ih
    return inter / (w * h + gs * gs - inter)


def centred(det, gt):
    """The looser rule: centre within 0.3 of the side, size within 2x."""
    x, y, w, h = det
    gx, gy, gs = gt
    dcx, dcy = x + w / 2.0, y + h / 2.0
    return abs(dcx - (gx + gs / 2)) < 0.3 * gs and abs(dcy - (gy + gs / 2)) < 0.3 * gs and 0.5 < w / gs < 2.0


IOU_MIN = 0.4
SIZES = (32, 48, 72, 110)


def evaluate(d):
    """A face is found when a detection overlaps its truth square with IoU >=
    0.4 (face_detector_eval's rule); each face takes at most one detection,
    every other one is a false positive. The centre rule's count is printed
    beside it. OpenCV runs on one thread."""
    cv2.setNumThreads(1)
    truth = {}
    for line in open(os.path.join(d, 'truth.txt')):
        n, x, y, s = line.split()
        truth[n] = (float(x), float(y), float(s))
    frames = sorted(glob.glob(os.path.join(d, '*.pgm')))
    for cname in ('haarcascades/haarcascade_frontalface_alt2.xml', 'lbpcascades/lbpcascade_frontalface_improved.xml'):
        cc = cv2.CascadeClassifier(os.path.join('/usr/share/opencv4', cname))
        found = found_centre = faces = fp = fp_scene = scenes = 0
        by_size = {s: [0, 0] for s in SIZES}
        t = 0.0
        for f in frames:
            g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
            t0 = time.perf_counter()
            dets = cc.detectMultiScale(g, scaleFactor=1.2, minNeighbors=3, minSize=(20, 20))
            t += time.perf_counter() - t0
            gt = truth.get(os.path.basename(f))
            dets = [tuple(float(v) for v in det) for det in dets]
            if gt is None:
                scenes += 1
                fp += len(dets)
                fp_scene += len(dets)
                continue
            faces += 1
            best = max((iou(det, gt) for det in dets), default=0.0)
            hit = best >= IOU_MIN
            found += hit
            found_centre += any(centred(det, gt) for det in dets)
            fp += len(dets) - (1 if hit else 0)
            size = int(gt[2])
            if size in by_size:
                by_size[size][1] += 1
                by_size[size][0] += hit
        print('%s (%d frames, %d faces, %d scenes)' % (os.path.basename(cname), len(frames), faces, scenes))
        print('  found %d (%.3f) at IoU >= %.1f; %d (%.3f) by the centre rule'
              % (found, found / max(1, faces), IOU_MIN, found_centre, found_centre / max(1, faces)))
        print('  false positives %.3f per frame (%.3f on scenes alone, %.3f on face frames); %.1f ms per 640x480 '
              'frame (one thread)' % (fp / len(frames), fp_scene / max(1, scenes), (fp - fp_scene) / max(1, faces),
                                      1000 * t / len(frames)))
        print('  by face size:' + ''.join(' %d px %d/%d' % (s, by_size[s][0], by_size[s][1]) for s in SIZES))


if __name__ == '__main__':
    data, out = sys.argv[1], sys.argv[2]
    d = os.path.join(out, 'composite')
    if not os.path.exists(os.path.join(d, 'truth.txt')):
        d = make_frames(data, out)
    evaluate(d)
