#!/usr/bin/python3
"""Turns the shared face data into the raw sample files the cascade trainer
reads: grey face crops framed the trainer's way, and face-free scenes as PGM.

Run with Debian's python3 (it has cv2): prepare_face_data.py DATA_DIR OUT_DIR
[--frontal-extra-only] (the four files from frontal_extra_train.u8 to
smiled_val.u8 below alone, beside an earlier preparation) [--context-only]
(frontal_context_train.u8 alone, the same way) [--yaw-only] (yaw_train.u8
alone, beside an earlier preparation whose yaw_val.u8 stays the validation
set; yaw_val_framed.u8: its faces framed the new way)
The teacher detector (models/opencv_face_detector_uint8.pb) only labels face
boxes here; nothing of it reaches the trained tables except through the
boxes.

Output (OUT_DIR):
  frontal_{train,val}.u8   N x 36 x 36 Caltech crops, every 5th one held out
  yaw_{train,val}.u8       N x 36 x 36 turned faces, all turned to one side
  lfw_val.u8               N x 36 x 36 LFW faces framed like the crops
  frontal_extra_train.u8   more frontal training faces framed like the crops:
                           LFW (no photo of a held-out person) and GENKI-4K
                           (|yaw| <= 0.35 rad, modest pitch and roll),
                           outside their held-out splits
  frontal_context_train.u8 (--context-only) N x 108 x 108: its LFW faces
                           with three times the context, the 36 x 36 crop
                           in the middle
  smiled_train.u8          SMILEsmileD training faces framed the same way
                           (not trained on: cut too tight, see below)
  genki_val.u8, smiled_val.u8  the held-out GENKI-4K (number = 0 mod 5, same
                           pose limits) and SMILEsmileD (CRC-32 = 0 mod 5)
                           faces, framed the same way
  genki_val_64.u8, smiled_val_64.u8  the same held-out faces as they are
                           (64 x 64, all of them)
  neg_{train,val}/*.pgm    scenes without faces, every 5th one held out
  neg_extra/*.pgm          more face-free scenes, for training only
"""
import glob
import multiprocessing
import os
import sys
import zlib

import cv2
import numpy as np

CROP = 36
WORKERS = 6  # teacher processes for the extra frontal faces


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


def crop_from_box(grey, box, rel, context=1):
    """The 36 x 36 crop whose teacher box would be `box`; with context = 3
    the 108 x 108 crop around it at the same scale (that crop in its
    middle), the photo mirrored at its edges."""
    bw, bh = box[2] - box[0], box[3] - box[1]
    side = 0.5 * (bw / (rel[2] - rel[0]) + bh / (rel[3] - rel[1]))
    x0 = box[0] - rel[0] * side - (context - 1) / 2 * side
    y0 = box[1] - rel[1] * side - (context - 1) / 2 * side
    m = np.float32([[side / CROP, 0, x0], [0, side / CROP, y0]])
    border = cv2.BORDER_REPLICATE if context == 1 else cv2.BORDER_REFLECT_101
    return cv2.warpAffine(grey, m, (CROP * context, CROP * context),
                          flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP, borderMode=border)


def tight_canvas(g, frame=True):
    """A tight 64 x 64 face crop (GENKI-4K, SMILEsmileD) as the teacher sees
    it: the teacher needs context around the face, so the crop is enlarged
    to 256 and padded by its own side in its mean grey (frame=True; a
    replicated border of a tight crop grows streaks the teacher takes for
    faces) or, as the turned faces were made, by 64 replicated pixels."""
    big = cv2.resize(g, (256, 256))
    if not frame:
        return cv2.copyMakeBorder(big, 64, 64, 64, 64, cv2.BORDER_REPLICATE), 64
    return cv2.copyMakeBorder(big, 256, 256, 256, 256, cv2.BORDER_CONSTANT, value=int(big.mean())), 256


def crop_from_tight(net, g, rel, frame=True, reflect=False):
    """The framed crop of a tight face crop; None when the teacher finds no
    face or (frame=True) a box that is not the crop's face: its centre off
    the middle of the crop or its side below 0.4 or above 1.3 of the crop.
    reflect: the crop is cut from the photo mirrored at its edges rather
    than from the grey canvas the teacher saw, so that the part of the
    window outside the photo holds no flat grey a cascade could learn as a
    cue of the face (the turned faces)."""
    big, pad = tight_canvas(g, frame)
    b = best_box(net, big)
    if b is None:
        return None
    if frame:
        cx, cy = ((b[0] + b[2]) / 2 - pad) / 256, ((b[1] + b[3]) / 2 - pad) / 256
        side = (b[2] - b[0]) / 256
        if not (0.3 < cx < 0.7 and 0.3 < cy < 0.75 and 0.4 < side < 1.3):
            return None
    if reflect:
        inner = cv2.resize(g, (256, 256))
        big = cv2.copyMakeBorder(inner, pad, pad, pad, pad, cv2.BORDER_REFLECT_101)
    return crop_from_box(big, b, rel)


_worker_net = None


def _worker_start(data):
    global _worker_net
    cv2.setNumThreads(1)
    _worker_net = teacher(data)


def _worker_crop(job):
    path, tight, rel, context = job
    g = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
    if tight:
        return crop_from_tight(_worker_net, g, rel)
    b = best_box(_worker_net, g)
    return None if b is None else crop_from_box(g, b, rel, context)


def framed_crops(data, paths, tight, rel, context=1):
    """Framed crops of many photos (None where the teacher finds no face),
    the teacher run by WORKERS single-threaded processes."""
    with multiprocessing.Pool(WORKERS, _worker_start, (data,)) as pool:
        return pool.map(_worker_crop, [(p, tight, rel, context) for p in paths], chunksize=16)


def lfw_person(path):
    return os.path.basename(path).rsplit('_', 1)[0]


def lfw_held_out(files):
    """Indices (in sorted order) of the LFW photos no face table trains on:
    lfw_val ([::6]), the end-to-end composite faces ([3::12][:240]) and the
    eye validation split (5000-5399), widened to every photo of their
    people."""
    idx = set(range(0, len(files), 6)) | set(list(range(3, len(files), 12))[:240]) | \
        set(range(5000, min(5400, len(files))))
    people = {lfw_person(files[i]) for i in idx}
    return {i for i, f in enumerate(files) if lfw_person(f) in people}


def genki_frontal(data):
    """(number, path) of the GENKI-4K faces near frontal: |yaw| and |pitch|
    at most 0.35 rad, |roll| at most 0.25."""
    labels = np.loadtxt(os.path.join(data, 'smile/genki4k/labels.txt'))
    faces = []
    for sub in ('0', '1'):
        for f in sorted(glob.glob(os.path.join(data, 'smile/genki4k', sub, '*.jpg'))):
            n = int(os.path.basename(f)[4:8])
            _, yaw, pitch, roll = labels[n - 1]
            if abs(yaw) <= 0.35 and abs(pitch) <= 0.35 and abs(roll) <= 0.25:
                faces.append((n, f))
    return faces


def ncc_rows(a):
    a = a.reshape(len(a), -1).astype(np.float32)
    a -= a.mean(axis=1, keepdims=True)
    a /= np.linalg.norm(a, axis=1, keepdims=True) + 1e-6
    return a


def write_frontal_extra(data, out, rel):
    # LFW photos outside the held-out people, framed as lfw_val is.
    files = sorted(glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))
    held = lfw_held_out(files)
    lfw_train, lfw_held = [], []
    for i, c in enumerate(framed_crops(data, files, False, rel)):
        if c is not None:
            (lfw_held if i in held else lfw_train).append(c)
    print('lfw train', len(lfw_train), 'held-out people', len(lfw_held), flush=True)

    genki = genki_frontal(data)
    genki_tr, genki_va = [], []
    for (n, _), c in zip(genki, framed_crops(data, [f for _, f in genki], True, rel)):
        if c is not None:
            (genki_va if n % 5 == 0 else genki_tr).append(c)
    print('genki frontal', len(genki_tr), len(genki_va), flush=True)

    # SMILEsmileD is cut from LFW: a crop that is one of the held-out LFW
    # photos (normalised correlation of the framed crops above 0.9) stays
    # out of training, whatever its CRC split.
    held_rows = ncc_rows(np.array(lfw_held))
    smiled = sorted(glob.glob(os.path.join(data, 'smile/smilesmiled/positives/*.jpg'))) + \
        sorted(glob.glob(os.path.join(data, 'smile/smilesmiled/negatives/*.jpg')))
    smiled_tr, smiled_va, twins = [], [], 0
    for f, c in zip(smiled, framed_crops(data, smiled, True, rel)):
        if c is None:
            continue
        if zlib.crc32(os.path.basename(f).encode()) % 5 == 0:
            smiled_va.append(c)
        elif (held_rows @ ncc_rows(c[None])[0]).max() > 0.9:
            twins += 1
        else:
            smiled_tr.append(c)
    print('smilesmiled', len(smiled_tr), len(smiled_va), 'held-out LFW twins left out', twins, flush=True)

    # SMILEsmileD crops are cut at the brows: the framed window runs past
    # their top edge into the flat padding, so they are kept apart.
    np.array(lfw_train + genki_tr, dtype=np.uint8).tofile(os.path.join(out, 'frontal_extra_train.u8'))
    np.array(smiled_tr, dtype=np.uint8).tofile(os.path.join(out, 'smiled_train.u8'))
    np.array(genki_va, dtype=np.uint8).tofile(os.path.join(out, 'genki_val.u8'))
    np.array(smiled_va, dtype=np.uint8).tofile(os.path.join(out, 'smiled_val.u8'))


def _worker_cmu(job):
    path, rel = job
    g = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
    g = cv2.resize(g, (g.shape[1] * 2, g.shape[0] * 2))
    b = best_box(_worker_net, g)
    if b is None:
        return None
    c = crop_from_box(g, b, rel)
    return c[:, ::-1] if '_left_' in path else c


def turned_faces(data, rel, frame):
    """(who, crop) of the turned faces, all mirrored to face one way (the
    way CMU "right" faces): CMU left/right photos (who: the person) and
    GENKI-4K faces with |yaw| >= 0.35 rad (who: genkiN). frame: the
    GENKI-4K crops boxed on their mean-grey padding with the box check and
    cut from the photo mirrored at its edges (see crop_from_tight); False
    is the first preparation's replicated border, which boxed border
    streaks for about half of them."""
    cmu = sorted(glob.glob(os.path.join(data, 'faces/cmu_pose/*_left_*.pgm')) +
                 glob.glob(os.path.join(data, 'faces/cmu_pose/*_right_*.pgm')))
    turned = []
    with multiprocessing.Pool(WORKERS, _worker_start, (data,)) as pool:
        for f, c in zip(cmu, pool.map(_worker_cmu, [(f, rel) for f in cmu], chunksize=8)):
            if c is not None:
                turned.append((os.path.basename(f).split('_')[0], c))
    labels = np.loadtxt(os.path.join(data, 'smile/genki4k/labels.txt'))
    genki = []
    for sub in ('0', '1'):
        for f in sorted(glob.glob(os.path.join(data, 'smile/genki4k', sub, '*.jpg'))):
            n = int(os.path.basename(f)[4:8])
            if abs(labels[n - 1, 1]) >= 0.35:
                genki.append((n, f))
    with multiprocessing.Pool(WORKERS, _worker_start, (data,)) as pool:
        crops = pool.map(_worker_tight, [(f, rel, frame) for _, f in genki], chunksize=8)
    for (n, _), c in zip(genki, crops):
        if c is not None:
            turned.append(('genki%d' % n, c if labels[n - 1, 1] >= 0 else c[:, ::-1]))
    return turned


def _worker_tight(job):
    path, rel, frame = job
    return crop_from_tight(_worker_net, cv2.imread(path, cv2.IMREAD_GRAYSCALE), rel, frame, reflect=frame)


# The CMU people the first preparation held out of the turned faces. It
# drew them with Python's salted str hash, which no run can draw again, and
# every table trained on turned faces since holds them out; they are named
# here so that a new preparation holds out the same people.
YAW_HELD_OUT_CMU = ('an2i', 'glickman', 'steffi', 'tammo')


def write_yaw(data, out, net, rel, keep_val=False):
    """yaw_train.u8 and yaw_val.u8 as the first preparation made them (the
    replicated-border framing; held out: the CMU people of YAW_HELD_OUT_CMU
    and every 5th GENKI-4K face by its place in the list of turned faces).
    With keep_val the existing OUT/yaw_val.u8 stays the validation set: the people and photos in it (found by re-cropping every
    turned face as that preparation did and matching the crops) and the
    GENKI-4K faces of the smile detector's validation split (number = 0 mod
    5) are held out, every face is framed the new way, and the held-out
    ones go to yaw_val_framed.u8."""
    held_people = set()
    if keep_val:
        old_val = np.fromfile(os.path.join(out, 'yaw_val.u8'), np.uint8).reshape(-1, CROP, CROP)
        val_rows = ncc_rows(old_val)
        for who, c in turned_faces(data, rel, False):
            if (val_rows @ ncc_rows(c[None])[0]).max() > 0.99:
                held_people.add(who)
        print('held out by the existing yaw_val.u8:', sorted(w for w in held_people if not w.startswith('genki')),
              sum(w.startswith('genki') for w in held_people), 'GENKI-4K faces', flush=True)

    tr, va, genki_tr = [], [], 0
    if keep_val:
        def held(who):
            return who in held_people or (who.startswith('genki') and int(who[5:]) % 5 == 0)

        for who, c in turned_faces(data, rel, True):
            (va if held(who) else tr).append(c)
            genki_tr += who.startswith('genki') and not held(who)
    else:
        # The first preparation's faces and split, which every later one
        # holds out in turn: its CMU people and every 5th turned face by its
        # place in the list.
        for i, (who, c) in enumerate(turned_faces(data, rel, False)):
            genki = who.startswith('genki')
            out_of_training = i % 5 == 0 if genki else who in YAW_HELD_OUT_CMU
            (va if out_of_training else tr).append(c)
            genki_tr += genki and not out_of_training
    np.array(tr, dtype=np.uint8).tofile(os.path.join(out, 'yaw_train.u8'))
    np.array(va, dtype=np.uint8).tofile(os.path.join(out, 'yaw_val_framed.u8' if keep_val else 'yaw_val.u8'))
    print('yaw', len(tr), len(va), 'GENKI-4K among the training faces', genki_tr, flush=True)


def write_raw_held_out(data, out):
    # The held-out GENKI-4K and SMILEsmileD crops as they are (64 x 64), for
    # the end-to-end check on padded crops (face_detector_eval).
    genki = [cv2.resize(cv2.imread(f, cv2.IMREAD_GRAYSCALE), (64, 64))
             for n, f in genki_frontal(data) if n % 5 == 0]
    smiled = []
    for sub in ('positives', 'negatives'):
        for f in sorted(glob.glob(os.path.join(data, 'smile/smilesmiled', sub, '*.jpg'))):
            if zlib.crc32(os.path.basename(f).encode()) % 5 == 0:
                smiled.append(cv2.resize(cv2.imread(f, cv2.IMREAD_GRAYSCALE), (64, 64)))
    np.array(genki, dtype=np.uint8).tofile(os.path.join(out, 'genki_val_64.u8'))
    np.array(smiled, dtype=np.uint8).tofile(os.path.join(out, 'smiled_val_64.u8'))
    print('raw held-out crops', len(genki), len(smiled), flush=True)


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


def write_frontal_context(data, out, rel):
    """frontal_context_train.u8: the LFW training faces of
    frontal_extra_train.u8 with three times the context (108 x 108, the
    framed face in the middle), from which the trainer cuts windows that
    hold part of a face or a face at the wrong size."""
    files = sorted(glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))
    held = lfw_held_out(files)
    train = [p for i, p in enumerate(files) if i not in held]
    crops = [c for c in framed_crops(data, train, False, rel, 3) if c is not None]
    np.array(crops, dtype=np.uint8).tofile(os.path.join(out, 'frontal_context_train.u8'))
    print('lfw context', len(crops), flush=True)


def main():
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    files = sorted(glob.glob(os.path.join(data, 'faces/caltech_crops/*.jpg')))
    crops = np.array([cv2.imread(f, cv2.IMREAD_GRAYSCALE) for f in files], dtype=np.uint8)
    if sys.argv[3:] == ['--yaw-only']:
        # The turned faces alone, beside an existing preparation whose
        # yaw_val.u8 stays the validation set.
        net = teacher(data)
        write_yaw(data, out, net, calibrate(net, crops), keep_val=True)
        return
    if sys.argv[3:] == ['--context-only']:
        write_frontal_context(data, out, calibrate(teacher(data), crops))
        return
    if sys.argv[3:] == ['--frontal-extra-only']:
        # The extra frontal faces alone, beside an existing preparation.
        write_frontal_extra(data, out, calibrate(teacher(data), crops))
        write_raw_held_out(data, out)
        return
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

    write_yaw(data, out, net, rel)

    lfw = []
    for f in sorted(glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))[::6]:
        g = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
        b = best_box(net, g)
        if b is not None:
            lfw.append(crop_from_box(g, b, rel))
    np.array(lfw, dtype=np.uint8).tofile(os.path.join(out, 'lfw_val.u8'))
    print('lfw', len(lfw))

    write_frontal_extra(data, out, rel)
    write_raw_held_out(data, out)


if __name__ == '__main__':
    main()
