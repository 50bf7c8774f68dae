#!/usr/bin/python3
"""Turns the shared face data into the raw sample files the cascade trainer
reads: grey face crops framed the trainer's way, and face-free scenes as PGM.

Run with Debian's python3 (it has cv2): prepare_face_data.py DATA_DIR OUT_DIR
The teacher detector (models/opencv_face_detector_uint8.pb) only labels face
boxes here; nothing of it reaches the trained tables except through the
boxes.

Output (OUT_DIR):
  frontal_{train,val}.u8   N x 36 x 36 Caltech crops, every 5th one held out
  yaw_{train,val}.u8       N x 36 x 36 turned faces, all turned to one side
  lfw_val.u8               N x 36 x 36 LFW faces framed like the crops
  neg_{train,val}/*.pgm    scenes without faces, every 5th one held out
  neg_extra/*.pgm          more face-free scenes, for training only
"""
import glob
import os
import sys
import zlib

import cv2
import numpy as np

CROP = 36


def teacher(data):
    return cv2.dnn.readNetFromTensorflow(
        os.path.join(data, 'models/opencv_face_detector_uint8.pb'),
        os.path.join(data, 'models/opencv_face_detector.pbtxt'))


def best_box(net, grey):
    h, w = grey.shape
    bgr = cv2.cvtColor(grey, cv2.COLOR_GRAY2BGR)
    net.setInput(cv2.dnn.blobFromImage(bgr, 1.0, (300, 300), (104, 177, 123)))
    det = net.forward()[0, 0]
    best = None
    for d in det:
        if d[2] > 0.5 and (best is None or d[2] > best[2]):
            best = d
    if best is None:
        return None
    x0, y0, x1, y1 = best[3] * w, best[4] * h, best[5] * w, best[6] * h
    return (x0, y0, x1, y1)


def calibrate(net, crops):
    """Teacher box of a padded, enlarged crop, as a fraction of the crop:
    turns teacher boxes of other photos into the crops' framing."""
    rel = []
    for c in crops[:300]:
        big = cv2.resize(c, (CROP * 4, CROP * 4), interpolation=cv2.INTER_LINEAR)
        pad = CROP * 4
        img = cv2.copyMakeBorder(big, pad, pad, pad, pad, cv2.BORDER_REPLICATE)
        b = best_box(net, img)
        if b is None:
            continue
        s = CROP * 4.0
        rel.append(((b[0] - pad) / s, (b[1] - pad) / s, (b[2] - pad) / s, (b[3] - pad) / s))
    rel = np.median(np.array(rel), axis=0)
    return rel  # box corners in crop units (0..1)


def crop_from_box(grey, box, rel):
    """The 36 x 36 crop whose teacher box would be `box`."""
    bw, bh = box[2] - box[0], box[3] - box[1]
    side = 0.5 * (bw / (rel[2] - rel[0]) + bh / (rel[3] - rel[1]))
    x0 = box[0] - rel[0] * side
    y0 = box[1] - rel[1] * side
    m = np.float32([[side / CROP, 0, x0], [0, side / CROP, y0]])
    return cv2.warpAffine(grey, m, (CROP, CROP), flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                          borderMode=cv2.BORDER_REPLICATE)


def write_extra_negatives(data, out):
    # More face-free scenes for training only (the validation frames are
    # made from neg_val alone): the hand-held street sequence, every second
    # frame (neighbouring frames are nearly the same picture).
    d = os.path.join(out, 'neg_extra')
    os.makedirs(d, exist_ok=True)
    frames = sorted(glob.glob(os.path.join(data, 'bursts/street_frames_320x240/*.jpg')))
    for f in frames[::2]:
        g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
        cv2.imwrite(os.path.join(d, 'street_' + os.path.basename(f)[:-4] + '.pgm'), g)
    print('extra negatives', len(frames[::2]))


def main():
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    files = sorted(glob.glob(os.path.join(data, 'faces/caltech_crops/*.jpg')))
    crops = np.array([cv2.imread(f, cv2.IMREAD_GRAYSCALE) for f in files], dtype=np.uint8)
    idx = np.arange(len(crops))
    crops[idx % 5 != 0].tofile(os.path.join(out, 'frontal_train.u8'))
    crops[idx % 5 == 0].tofile(os.path.join(out, 'frontal_val.u8'))
    print('frontal', len(crops))

    for split, cond in (('train', lambda i: i % 5 != 0), ('val', lambda i: i % 5 == 0)):
        d = os.path.join(out, 'neg_' + split)
        os.makedirs(d, exist_ok=True)
        for i, f in enumerate(sorted(glob.glob(os.path.join(data, 'faces/negatives/*.jpg')))):
            if cond(i):
                g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
                cv2.imwrite(os.path.join(d, os.path.basename(f)[:-4] + '.pgm'), g)

    write_extra_negatives(data, out)

    net = teacher(data)
    rel = calibrate(net, crops)
    print('teacher box in crop units', rel)

    # Turned faces: CMU left/right photos and GENKI-4K faces with |yaw| >
    # 0.35 rad, all mirrored to face one way (the way CMU "right" faces).
    turned = []
    for f in sorted(glob.glob(os.path.join(data, 'faces/cmu_pose/*_left_*.pgm')) +
                    glob.glob(os.path.join(data, 'faces/cmu_pose/*_right_*.pgm'))):
        g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
        b = best_box(net, cv2.resize(g, (g.shape[1] * 2, g.shape[0] * 2)))
        if b is None:
            continue
        c = crop_from_box(cv2.resize(g, (g.shape[1] * 2, g.shape[0] * 2)), b, rel)
        if '_left_' in f:
            c = c[:, ::-1]
        turned.append((os.path.basename(f).split('_')[0], c))
    labels = np.loadtxt(os.path.join(data, 'smile/genki4k/labels.txt'))
    for sub in ('0', '1'):
        for f in sorted(glob.glob(os.path.join(data, 'smile/genki4k', sub, '*.jpg'))):
            n = int(os.path.basename(f)[4:8])
            yaw = labels[n - 1, 1]
            if abs(yaw) < 0.35:
                continue
            g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
            big = cv2.resize(g, (256, 256))
            pad = 64
            big = cv2.copyMakeBorder(big, pad, pad, pad, pad, cv2.BORDER_REPLICATE)
            b = best_box(net, big)
            if b is None:
                continue
            c = crop_from_box(big, b, rel)
            if yaw < 0:
                c = c[:, ::-1]
            turned.append(('genki%d' % n, c))
    # Hold out whole CMU people and every 5th GENKI face. The person's name
    # goes through CRC-32, not hash(): str hashes are salted per process and
    # would draw a new split on every run.
    tr, va = [], []
    for i, (who, c) in enumerate(turned):
        (va if (zlib.crc32(who.encode()) % 5 == 0 if not who.startswith('genki') else i % 5 == 0) else tr).append(c)
    np.array(tr, dtype=np.uint8).tofile(os.path.join(out, 'yaw_train.u8'))
    np.array(va, dtype=np.uint8).tofile(os.path.join(out, 'yaw_val.u8'))
    print('yaw', len(tr), len(va))

    lfw = []
    for f in sorted(glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))[::6]:
        g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
        b = best_box(net, g)
        if b is not None:
            lfw.append(crop_from_box(g, b, rel))
    np.array(lfw, dtype=np.uint8).tofile(os.path.join(out, 'lfw_val.u8'))
    print('lfw', len(lfw))


if __name__ == '__main__':
    main()
