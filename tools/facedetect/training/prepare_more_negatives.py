#!/usr/bin/python3
"""Writes more face-free training scenes for the cascade trainer's late
stages, beside an earlier preparation (prepare_face_data.py):

  OUT_DIR/neg_more/*.pgm   grey scenes, longest side at most 320

Sources, none of them used by a validation frame:
  - the camera photos under exif/ and the images under jpeg/reference/ and
    jpeg/basic/ (one copy of each picture);
  - the LFW photos of the people no face table holds out (the same rule as
    prepare_face_data.py), i.e. the background, hair and shoulders around
    a face.
Every face the teacher (models/opencv_face_detector_uint8.pb) or OpenCV's
frontal and profile cascades find is masked by a flat fill of the picture's
mean grey, over its box widened to 1.3 times its side (hair and chin go with
it); a cascade box wider than 0.6 of the picture's shorter side is taken
for a false detection (the teacher finds faces that large). Run with Debian's python3 (it has cv2):
  prepare_more_negatives.py DATA_DIR OUT_DIR
"""
import glob
import hashlib
import multiprocessing
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from prepare_face_data import lfw_held_out  # noqa: E402

WORKERS = 6
MAX_SIDE = 320
GROW = 1.3

_net = None
_cascades = None


def _start(data):
    global _net, _cascades
    cv2.setNumThreads(1)
    _net = cv2.dnn.readNetFromTensorflow(
        os.path.join(data, 'models/opencv_face_detector_uint8.pb'),
        os.path.join(data, 'models/opencv_face_detector.pbtxt'))
    base = '/usr/share/opencv4/haarcascades/'
    _cascades = [cv2.CascadeClassifier(base + n) for n in (
        'haarcascade_frontalface_alt2.xml', 'haarcascade_frontalface_default.xml',
        'haarcascade_profileface.xml')]


def _teacher_boxes(grey, x0, y0, w, h):
    tile = grey[y0:y0 + h, x0:x0 + w]
    bgr = cv2.cvtColor(tile, cv2.COLOR_GRAY2BGR)
    _net.setInput(cv2.dnn.blobFromImage(bgr, 1.0, (300, 300), (104, 177, 123)))
    out = []
    for d in _net.forward()[0, 0]:
        if d[2] > 0.3:
            out.append((x0 + d[3] * w, y0 + d[4] * h, x0 + d[5] * w, y0 + d[6] * h))
    return out


def face_boxes(grey):
    """Every face box the teacher (whole picture and 2 x 2 overlapping
    tiles) or a cascade (the picture and its mirror, for the profile one)
    finds, in pixels of `grey`."""
    h, w = grey.shape
    boxes = _teacher_boxes(grey, 0, 0, w, h)
    if max(w, h) > 400:
        tw, th = w * 2 // 3, h * 2 // 3
        for ty in (0, h - th):
            for tx in (0, w - tw):
                boxes += _teacher_boxes(grey, tx, ty, tw, th)
    for i, c in enumerate(_cascades):
        for img, flip in ((grey, False), (grey[:, ::-1].copy(), True)) if i == 2 else ((grey, False),):
            for (x, y, bw, bh) in c.detectMultiScale(img, 1.1, 3, minSize=(16, 16)):
                if flip:
                    x = w - x - bw
                if max(bw, bh) > 0.6 * min(w, h):
                    continue
                boxes.append((x, y, x + bw, y + bh))
    return boxes


def mask_faces(grey):
    boxes = face_boxes(grey)
    out = grey.copy()
    fill = int(grey.mean())
    h, w = grey.shape
    for (x0, y0, x1, y1) in boxes:
        cx, cy, s = (x0 + x1) / 2, (y0 + y1) / 2, max(x1 - x0, y1 - y0) * GROW / 2
        a, b = int(max(0, cx - s)), int(max(0, cy - s))
        c, d = int(min(w, cx + s + 1)), int(min(h, cy + s + 1))
        if c > a and d > b:
            out[b:d, a:c] = fill
    return out, len(boxes)


def _job(job):
    path, name, out_dir = job
    g = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
    if g is None or min(g.shape) < 40:
        return name, -1
    # Faces are looked for at up to 1024 pixels, then the scene is shrunk to
    # the trainer's scan size.
    f = min(1.0, 1024.0 / max(g.shape))
    if f < 1.0:
        g = cv2.resize(g, (int(g.shape[1] * f), int(g.shape[0] * f)), interpolation=cv2.INTER_AREA)
    m, n = mask_faces(g)
    f = min(1.0, MAX_SIDE / max(m.shape))
    if f < 1.0:
        m = cv2.resize(m, (int(m.shape[1] * f), int(m.shape[0] * f)), interpolation=cv2.INTER_AREA)
    cv2.imwrite(os.path.join(out_dir, name + '.pgm'), m)
    return name, n


def main():
    data, out = sys.argv[1], sys.argv[2]
    d = os.path.join(out, 'neg_more')
    os.makedirs(d, exist_ok=True)
    jobs = []
    # Pictures: one copy of each (the decoder test sets hold the same
    # picture in several codings).
    seen = set()
    pics = sorted(glob.glob(os.path.join(data, 'exif/**/*.jp*g'), recursive=True)) + \
        sorted(glob.glob(os.path.join(data, 'jpeg/reference/*.jpg'))) + \
        sorted(glob.glob(os.path.join(data, 'jpeg/basic/*.jpg')))
    for p in pics:
        g = cv2.imread(p, cv2.IMREAD_GRAYSCALE)
        if g is None:
            continue
        small = cv2.resize(g, (16, 16), interpolation=cv2.INTER_AREA) // 16
        key = hashlib.sha1(small.tobytes()).hexdigest()
        if key in seen:
            continue
        seen.add(key)
        rel = os.path.relpath(p, data).replace('/', '_').rsplit('.', 1)[0]
        jobs.append((p, 'pic_' + rel, d))
    lfw = sorted(glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))
    held = lfw_held_out(lfw)
    for i, p in enumerate(lfw):
        if i not in held:
            jobs.append((p, 'lfw_' + os.path.basename(p)[:-4], d))
    with multiprocessing.Pool(WORKERS, _start, (data,)) as pool:
        res = pool.map(_job, jobs, chunksize=8)
    pics_n = sum(1 for n, k in res if n.startswith('pic_') and k >= 0)
    lfw_n = sum(1 for n, k in res if n.startswith('lfw_') and k >= 0)
    masked = sum(k for n, k in res if k > 0)
    print('more negatives: %d pictures, %d LFW backgrounds, %d face boxes masked' % (pics_n, lfw_n, masked))
    for n, k in res:
        if n.startswith('pic_'):
            print('  %s: %d boxes' % (n, k))


if __name__ == '__main__':
    main()
