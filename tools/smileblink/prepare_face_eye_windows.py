#!/usr/bin/python3
"""Eye training windows cut the way the blink detector cuts them: from the
six level images of each eye patch that smileblink_eye_cut makes from the
library's own face boxes (QFD_*), labelled open or closed with the eye
aspect ratio of a face-landmark teacher's 68 points (teacher/label_all.sh).

Steps:
  faces   <data> <teacher> <cut tool> <out> [shards]
      writes every teacher-labelled face photo as a grey PGM (crops under
      160 pixels enlarged twice and padded into a canvas three times their
      side, where the face detector can find them; LFW photos also shrunk
      to 0.55, a face of about 60 pixels as in a camera frame, and some
      small, soft and dim as in a video frame), the talking-head clip's
      frames outside the held-out span, runs the cut tool on them (in
      shards, one process each) and keeps its faces and levels; faces of
      the clip and of SMILEsmileD that the detector misses are cut with
      the box it gives about the eyes (CLIP_BOX). With EYE_VIDEO_DIR (the
      folder video_eye_states.py frames wrote) also every labelled face of
      the training face videos that the landmark teacher put points on
      (<teacher>/video_faces.tsv, from that folder's crops).
  windows <data> <teacher> <out> <close-up windows dir>
      checks that the eye regions hold the teacher's eyes, labels each face
      (closed: listed in closed_eye_faces.txt beside this script, checked
      by eye; half open: listed in EYE_HALF_FACES (checked by eye), or
      called half open by the calibrated teacher (EYE_PHOTO_STATES); open: not listed, and
      the teacher's eye aspect ratio at least OPEN_EAR on both eyes, which
      leaves out the low tail where the closed eyes hide; clip frames: talking_head_eye_labels.txt; video faces: their
      hand labels, a half-open lid counted as closed), splits the
      faces (held out: LFW photos 5000-5399 by name, a quarter of the
      closed-eye faces of every set and of the SMILEsmileD faces, by
      name), and writes
        eye_train_open.u8, eye_train_closed.u8, eye_neg.u8,
        eye_hard_neg_open.u8, eye_hard_neg_closed.u8         (trainer input)
        valid_list.txt, valid_dim_list.txt, valid_ssd_list.txt
            (smileblink_eval: the held-out faces, their small dim copies,
             the held-out SMILEsmileD faces)
        closed_montage.png, half_montage.png, lowered_montage.png (look at them:
            the last pairs open eyes with their lowered-lid copies)
      The eyes/train close-ups are mixed in, framed and softened like the
      eyes of the face crops, and so are the background negatives of
      prepare_eye_windows.py (<close-up windows dir>/eye_neg.u8).

A window is 24 x 17 (the open-eye window is its 19 x 12 part at (2, 2)).
An eye is framed when the distance between its corners is D0 (+-13 %) in
the level's pixels and its centre lies within 1.5 pixels of the window's
centre; every framed window of the scanned range of every level is a
positive, so a true eye gives the cluster of detections the grouping
needs. Windows of the same patches with the centre off by more than 4.5
pixels or the scale off by more than 35 % are negatives (brows, lids,
corners, frames and hair: what the scan meets around an eye).
"""
import csv
import glob
import hashlib
import os
import random
import subprocess
import sys

import cv2
import numpy as np

W, H = 24, 17
SIZES = [60, 52, 45, 39, 34, 30]
PER_EYE = sum(s * s for s in SIZES)
D0 = 12.0
D_TOL = float(os.environ.get('EYE_FRAME_TOL', 0.13))  # framing's scale tolerance
# The scale tolerance of the closed eyes' positives below the framed size
# (above it stays D_TOL). A shut eye in a video frame is often smaller than
# framed at the scan levels (the clip's eyes are 17-19 patch pixels across,
# about 10 pixels at level 4, where the scan starts): a wider tolerance
# below lets the closed table answer there too.
CLOSED_TOL = (float(os.environ.get('EYE_CLOSED_FRAME_TOL', D_TOL)), D_TOL)
# Extra framings of each closed eye squeezed shut as in a broad smile (the
# lid area squashed vertically, the lid line darker, the patch small and
# blocky as in compressed video), beside its plain extra framings.
SQUEEZE_JITTER = int(os.environ.get('EYE_SQUEEZE_JITTER', 0))
OPEN_EAR = 0.25     # open: both eyes at least this (and not listed closed)
# Half-open lids of many people: EYE_PHOTO_STATES names the photo_states.tsv
# of eye_ear_calibration.py (the teacher's eye opening, calibrated on the
# training videos' hand labels, on every LFW and SMILEsmileD face). A photo
# face (not listed closed) it calls half open counts with the closed eyes
# (HALF_JITTER more framings of each eye); a training photo face is taken
# as open only when it calls it open too. Unset: none mined, OPEN_EAR alone.
# The held-out lists keep OPEN_EAR and leave the mined faces out, so their
# figures stay comparable.
PHOTO_STATES_FILE = os.environ.get('EYE_PHOTO_STATES', '')
# EYE_HALF_FACES names a list of faces checked half open by eye
# (half_open_eye_faces.txt, "<set> <file>" as closed_eye_faces.txt): the
# listed faces are the half-open ones, in place of the teacher's states.
HALF_FACES_FILE = os.environ.get('EYE_HALF_FACES', '')
HALF_JITTER = int(os.environ.get('EYE_HALF_JITTER', 20))
# What the mined half-open eyes teach: `undetermined` (their framed windows
# only as negatives of the open table, eye_half_neg_open.u8, and as eyes of
# the closed table's two gate stages), or `closed` (closed positives, as
# the videos' half-open lids). EYE_TEACHER_OPEN_ONLY=1 also leaves out of
# training every photo face the calibrated teacher does not call open.
HALF_AS = os.environ.get('EYE_HALF_AS', 'undetermined')
# Lowered lids made from open eyes: a share EYE_LOWERED_SHARE of the photo
# sets' sampled open eyes (each also kept as open) get copies whose upper
# lid is brought down over the top third to half of the opening, at the
# lid heights of LOWERED_HEIGHTS, EYE_LOWERED_JITTER framings each. They
# count as closed positives (EYE_LOWERED_AS=closed) or only as negatives of
# the open table (undetermined). 0 (the default) makes none.
LOWERED_SHARE = float(os.environ.get('EYE_LOWERED_SHARE', 0))
LOWERED_JITTER = int(os.environ.get('EYE_LOWERED_JITTER', 6))
LOWERED_AS = os.environ.get('EYE_LOWERED_AS', 'closed')
LOWERED_HEIGHTS = ((0.33, 0.42), (0.42, 0.51), (0.51, 0.6))
TEACHER_OPEN_ONLY = os.environ.get('EYE_TEACHER_OPEN_ONLY', '0') == '1'
# The face detector finds almost none of GENKI-4K's and SMILEsmileD's
# 64 x 64 crops at the teacher's place and size. SMILEsmileD's closed-eye
# faces (listed in closed_eye_faces.txt) and every SSD_OPEN_EVERY-th other
# face go in all the same, cut with the box the detector gives about the
# eyes (CLIP_BOX) where it misses them: small, soft faces of many people.
# GENKI-4K's crops are left out (EYE_SETS adds them back): the detector
# misses almost all of them, and the teacher needs about 20 minutes on four
# cores to label them.
SETS = tuple(os.environ.get('EYE_SETS', 'lfw smilesmiled').split())
SSD_OPEN_EVERY = 10
# Windows around each closed eye (per level) kept as negatives of the open
# table, and the share of the closed eyes' extra framings made soft and dim.
CLOSED_AROUND = int(os.environ.get('EYE_CLOSED_AROUND', 100))
SOFT_SHARE = float(os.environ.get('EYE_SOFT_SHARE', 0.5))
# Extra framings of each shut and each open clip eye. The clip's open eyes
# are left out by default (-1; 0 keeps their framed windows only): trained
# as open, they taught the open table this speaker's lowered lids, and it
# then answered on his shut eyes too.
CLIP_SHUT_JITTER = int(os.environ.get('EYE_CLIP_SHUT_JITTER', 120))
CLIP_OPEN_JITTER = int(os.environ.get('EYE_CLIP_OPEN_JITTER', -1))
# Resampled windows beside each closed eye (centre 3-7 pixels off, or the
# scale a third off), soft and dim like its extra framings, as negatives of
# the open table: the scan meets such near misses on a shut eye in a video
# frame, and the open table, tried first, must not answer there.
CLOSED_NEAR_JITTER = int(os.environ.get('EYE_CLOSED_NEAR_JITTER', 0))
# Sets whose faces the detector misses are cut with the box about the eyes.
EYE_BOX_SETS = ('clip', 'smilesmiled', 'video')
# The talking-head clip: its speaker's eyes, labelled by eye per frame in
# talking_head_eye_labels.txt beside this script. Frames 70-114 (a blink
# and its surroundings, cut by the blink clip test) are held out by time
# and never written.
CLIP = 'bursts/talking_head_640x360.mp4'
CLIP_HELD_OUT = range(70, 115)
# The face detector's box relative to the teacher's eye points on the
# clip's frames where both exist (medians over 76 frames): centre at the
# eyes' midpoint + (0.02, 0.57) x the distance between the eyes, side
# 2.17 x that distance. Frames where the detector misses the speaker are
# cut with this box.
CLIP_BOX = (0.02, 0.57, 2.17)
# The face videos' training faces (video_eye_states.py frames writes them
# into EYE_VIDEO_DIR; the validation videos are never there). Their eyes
# are labelled by hand: open, half open (an upper lid over a third of the
# iris or more) or closed. A half-open lid counts as closed
# (EYE_VIDEO_HALF=closed), or is left out (skip). Each shut or half-open
# eye gets VIDEO_SHUT_JITTER more framings and VIDEO_AROUND windows around
# it per level as negatives of the open table; every open eye is used.
VIDEO_DIR = os.environ.get('EYE_VIDEO_DIR', '')
VIDEO_HALF = os.environ.get('EYE_VIDEO_HALF', 'closed')
VIDEO_SHUT_JITTER = int(os.environ.get('EYE_VIDEO_SHUT_JITTER', 10))
VIDEO_AROUND = int(os.environ.get('EYE_VIDEO_AROUND', 30))
# LFW photos also copied small, soft and dim as in a video frame (faces of
# about 45 and 78 pixels, blurred, darkened, noisy, JPEG-compressed): every
# closed-eye photo and every DIM_OPEN_EVERY-th other one.
DIM_SCALES = (0.4, 0.7)
DIM_OPEN_EVERY = 6


def image_path(data, name, path):
    for p in (path, os.path.join(data, path)):
        if os.path.exists(p):
            return p
    roots = {'lfw': 'faces/lfw', 'genki4k': 'smile/genki4k', 'smilesmiled': 'smile/smilesmiled',
             'cmu_pose': 'faces/cmu_pose'}
    p = os.path.join(data, roots[name], path)
    return p if os.path.exists(p) else None


def read_teacher(path):
    rows = []
    with open(path) as f:
        head = f.readline().rstrip('\n').split('\t')
        col = {c: i for i, c in enumerate(head)}
        for line in f:
            p = line.rstrip('\n').split('\t')
            if len(p) < len(head) or not p[col['lx0']]:
                continue
            try:
                lm = np.array([float(x) for x in p[col['lx0']:col['lx0'] + 136]]).reshape(68, 2)
                rows.append({'file': p[col['file']], 'score': float(p[col['face_score']]),
                             'box': [float(p[col[k]]) for k in ('x', 'y', 'w', 'h')], 'lm': lm})
            except ValueError:
                continue
    return rows


def nominal_lfw_rows(data):
    """LFW photos before (or without) teacher points: the eyes where LFW's
    fixed framing puts them (centres about (103, 114) and (147, 114),
    corners 24 pixels apart) and no face box; the windows step replaces
    these points with the teacher's once they exist."""
    rows = []
    for f in sorted(glob.glob(os.path.join(data, 'faces/lfw/*.jpg'))):
        lm = np.zeros((68, 2))
        for base, (cx, cy) in ((36, (103.0, 114.0)), (42, (147.0, 114.0))):
            lm[base:base + 6] = [(cx - 12, cy), (cx - 4, cy - 3), (cx + 4, cy - 3), (cx + 12, cy),
                                 (cx + 4, cy + 3), (cx - 4, cy + 3)]
        rows.append({'file': os.path.relpath(f, data), 'score': 1.0, 'box': None, 'lm': lm})
    return rows


def teacher_rows(data, teacher, name):
    # In file order: the teacher's shards append their rows as they finish,
    # and the row number picks the copies and the sampled crops below.
    tsv = os.path.join(teacher, name + '.tsv')
    if os.path.exists(tsv):
        return sorted(read_teacher(tsv), key=lambda r: r['file'])
    if name == 'lfw':
        print('no teacher labels for lfw yet: its fixed framing')
        return nominal_lfw_rows(data)
    print('no teacher labels for', name)
    return []


def ear(pts):
    """Eye aspect ratio of six eye points (corner, two upper, corner, two lower)."""
    d = lambda a, b: float(np.hypot(*(pts[a] - pts[b])))
    return (d(1, 5) + d(2, 4)) / max(1e-6, 2 * d(0, 3))


def photo_states():
    """(set, file name) -> 'half', 'between' or 'open' from EYE_PHOTO_STATES,
    or 'half' for each face of EYE_HALF_FACES."""
    out = {}
    if HALF_FACES_FILE:
        for line in open(HALF_FACES_FILE):
            p = line.split()
            if len(p) == 2 and not line.startswith('#'):
                out[(p[0], os.path.basename(p[1]))] = 'half'
    elif PHOTO_STATES_FILE:
        for line in open(PHOTO_STATES_FILE):
            p = line.rstrip('\n').split('\t')
            if len(p) == 4:
                out[(p[0], p[1])] = p[3]
    return out


def eye_box(lm):
    """The face detector's box as the clip's frames put it about the eyes."""
    c1, c2 = lm[36:42].mean(axis=0), lm[42:48].mean(axis=0)
    iod = float(np.hypot(*(c1 - c2)))
    cx, cy = (c1 + c2) / 2 + np.array(CLIP_BOX[:2]) * iod
    side = CLIP_BOX[2] * iod
    return [cx - side / 2, cy - side / 2, side, side], iod


def clip_meta(data, teacher, out):
    """Every frame of the clip outside the held-out span that the teacher
    put points on, as a grey PGM of the decoder's luma (as the clip test
    cuts it), with the box the detector would give as its hint."""
    tsv = os.path.join(teacher, 'talking_head.tsv')
    d = os.path.join(out, 'img', 'clip')
    os.makedirs(d, exist_ok=True)
    subprocess.check_call(['ffmpeg', '-loglevel', 'error', '-y', '-i', os.path.join(data, CLIP),
                           '-vf', 'format=gray', '-vsync', '0', os.path.join(d, 'f%03d.pgm')])
    meta = []
    for r in read_teacher(tsv) if os.path.exists(tsv) else []:
        n = int(r['file'])
        pgm = os.path.join(d, 'f%03d.pgm' % (n + 1))
        box, iod = eye_box(r['lm'])
        if n in CLIP_HELD_OUT or iod < 10 or not os.path.exists(pgm):
            continue
        meta.append(('clip', 'frame%03d' % n, pgm, box, r['lm'], 1.0, 0, None))
    for f in glob.glob(os.path.join(d, 'f*.pgm')):
        if int(os.path.basename(f)[1:4]) - 1 in CLIP_HELD_OUT:
            os.remove(f)
    return meta


def video_faces(teacher):
    """The training videos' labelled faces with teacher points: a dict
    crop key -> (state, frame image, the DNN face box x, y, w, h, the 68
    points in the frame's pixels). The teacher's face must be the labelled
    one: its centre inside the DNN box."""
    out = {}
    tsv = os.path.join(teacher, 'video_faces.tsv')
    if not VIDEO_DIR or not os.path.exists(tsv):
        return out
    rows = {}
    with open(os.path.join(VIDEO_DIR, 'faces.tsv')) as f:
        for r in csv.DictReader(f, delimiter='\t'):
            if r['split'] == 'train':
                rows[(r['video'][:-4], int(r['frame']), int(r['face']))] = r
    for t in read_teacher(tsv):
        stem, frame, face, offs = t['file'].split('__')
        r = rows.get((stem, int(frame), int(face)))
        if r is None or t['score'] < 0.5:
            continue
        ox, oy = (float(v) for v in offs.split('_'))
        lm = t['lm'] + np.array([ox, oy])
        box = [float(r[k]) for k in ('x', 'y', 'w', 'h')]
        tb = t['box']
        cx, cy = tb[0] + ox + tb[2] / 2, tb[1] + oy + tb[3] / 2
        if not (box[0] <= cx <= box[0] + box[2] and box[1] <= cy <= box[1] + box[3]):
            continue
        out[t['file']] = (r['state'], r['image'], box, lm)
    return out


def video_like(img, rng):
    """A small face as a video frame shows it: soft, dim, noisy, compressed."""
    img = cv2.GaussianBlur(img, (0, 0), rng.uniform(0.4, 0.9)).astype(np.float32)
    img = 255.0 * (img / 255.0) ** rng.uniform(1.0, 1.6) * rng.uniform(0.6, 0.9)
    img += np.random.default_rng(rng.randrange(1 << 30)).normal(0, rng.uniform(1, 3), img.shape)
    img = np.clip(img, 0, 255).astype(np.uint8)
    ok, enc = cv2.imencode('.jpg', img, [cv2.IMWRITE_JPEG_QUALITY, rng.randint(25, 55)])
    return cv2.imdecode(enc, cv2.IMREAD_GRAYSCALE)


def run_shards(tool, out, prefix, items, shards, given):
    """Runs the cut tool on (meta index, meta) items in parallel shards;
    given: meta index -> face box to use instead of a detection."""
    procs = []
    for s in range(shards):
        d = os.path.join(out, '%s%d' % (prefix, s))
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, 'in.txt'), 'w') as f:
            for i, m in items[s::shards]:
                b = m[3]
                if i in given:
                    f.write('%s %d -1 -1 -1 %d %d %d %d\n' % ((m[2], i) + tuple(given[i])))
                elif b is None:
                    f.write('%s %d -1 -1\n' % (m[2], i))
                else:
                    f.write('%s %d %.1f %.1f %.1f\n' % (m[2], i, b[0] + b[2] / 2, b[1] + b[3] / 2,
                                                        max(b[2], b[3])))
        procs.append(subprocess.Popen([tool, os.path.join(d, 'in.txt'), d]))
    for p in procs:
        p.wait()


def faces_step(data, teacher, tool, out, shards):
    os.makedirs(out, exist_ok=True)
    rng = random.Random(41)
    closed = closed_list()
    states = photo_states()
    meta = []
    for name in SETS:
        os.makedirs(os.path.join(out, 'img', name), exist_ok=True)
        for k, r in enumerate(teacher_rows(data, teacher, name)):
            src = image_path(data, name, r['file'])
            if src is None or r['score'] < 0.5:
                continue
            if name == 'smilesmiled' and k % SSD_OPEN_EVERY and \
                    (name, os.path.basename(r['file'])) not in closed and \
                    states.get((name, os.path.basename(r['file']))) != 'half':
                continue
            grey = cv2.imread(src, cv2.IMREAD_GRAYSCALE)
            if grey is None:
                continue
            box = list(r['box']) if r['box'] else None
            copies = [(1.0, False)]
            if max(grey.shape) < 160 and box:
                # Small crops: twice the size, in a canvas of their mean grey
                # three times their side (a replicated border hides more faces).
                copies = [(2.0, False)]
            elif name == 'lfw':
                # And the LFW photos at the size of a face in a camera frame
                # (about 60 pixels), where the eye patch is enlarged and soft.
                copies.append((0.55, False))
                if (name, os.path.basename(r['file'])) in closed or k % DIM_OPEN_EVERY == 0 or \
                        states.get((name, os.path.basename(r['file']))) == 'half':
                    copies += [(s_, True) for s_ in DIM_SCALES]
            parent = None
            for c, (scale, dim) in enumerate(copies):
                img = grey
                if scale != 1.0:
                    img = cv2.resize(img, None, fx=scale, fy=scale,
                                     interpolation=cv2.INTER_AREA if scale < 1 else cv2.INTER_LINEAR)
                    pad = img.shape[0] if scale > 1 else img.shape[0] // 2
                    img = cv2.copyMakeBorder(img, pad, pad, pad, pad, cv2.BORDER_CONSTANT,
                                             value=int(img.mean()))
                    if dim:
                        img = video_like(img, rng)
                else:
                    pad = 0
                pgm = os.path.join(out, 'img', name, '%05d_%d.pgm' % (k, c))
                cv2.imwrite(pgm, img)
                b = [box[0] * scale + pad, box[1] * scale + pad, box[2] * scale, box[3] * scale] if box else None
                meta.append((name, r['file'], pgm, b, r['lm'] * scale + pad, scale, pad,
                             parent if scale < 1.0 else None))
                if c == 0:
                    parent = len(meta) - 1
    clip = clip_meta(data, teacher, out)
    meta += clip
    videos = video_faces(teacher)
    for key in sorted(videos):
        _, img, box, lm = videos[key]
        meta.append(('video', key, img, box, lm, 1.0, 0, None))
    np.save(os.path.join(out, 'meta.npy'), np.array(meta, dtype=object), allow_pickle=True)
    # Pass 1: the face detector on every photo but the shrunk copies.
    run_shards(tool, out, 'shard', [(i, m) for i, m in enumerate(meta) if m[5] >= 1.0], shards, {})
    # Pass 2: the shrunk copies take the box detected at full size, scaled
    # (the detector finds few 60-pixel faces in a small canvas; the box is
    # still the detector's own, and the eye patch is as soft as a small
    # face's).
    boxes = {}
    for d in sorted(glob.glob(os.path.join(out, 'shard[0-9]*'))):
        for line in open(os.path.join(d, 'faces.txt')):
            p = line.split()
            boxes[int(p[5])] = list(map(int, p[1:5]))
    small = []
    for i, m in enumerate(meta):
        if m[5] < 1.0 and m[7] in boxes:
            b0 = boxes[m[7]]
            small.append((i, m, [int(round(v * m[5] + m[6])) for v in b0]))
    run_shards(tool, out, 'small', [(i, m) for i, m, _ in small], shards, {i: b for i, _, b in small})
    # Pass 3: clip frames where the detector missed the speaker (and the
    # SMILEsmileD crops it missed), with the box it gives about the eyes
    # elsewhere in the clip.
    given = {}
    for i, m in enumerate(meta):
        if m[0] in EYE_BOX_SETS and m[5] >= 1.0 and i not in boxes:
            x, y, w, h = eye_box(m[4])[0]
            given[i] = [int(round(x)), int(round(y)), int(round(x + w)), int(round(y + h))]
    run_shards(tool, out, 'given', [(i, meta[i]) for i in sorted(given)], 1, given)
    print(len(meta), 'teacher faces written (%d clip frames, %d video faces); %d cut with the box about the eyes' %
          (len(clip), len(videos), len(given)))


def load_cut(out):
    """Kept faces: (meta index, face box, the two eye regions, the two eyes'
    levels, (levels file, face number in it))."""
    faces = []
    for d in sorted(glob.glob(os.path.join(out, 'shard*')) + glob.glob(os.path.join(out, 'small*')) +
                    glob.glob(os.path.join(out, 'given*'))):
        lv = np.fromfile(os.path.join(d, 'levels.u8'), np.uint8)
        for j, line in enumerate(open(os.path.join(d, 'faces.txt'))):
            p = line.split()
            idx = int(p[5])
            regions = [list(map(int, p[7:11])), list(map(int, p[11:15]))]
            faces.append((idx, list(map(int, p[1:5])), regions, lv[2 * j * PER_EYE:(2 * j + 2) * PER_EYE],
                          (os.path.join(d, 'levels.u8'), j)))
    return faces


def level_images(levels):
    out, o = [], 0
    for s in SIZES:
        out.append(levels[o:o + s * s].reshape(s, s))
        o += s * s
    return out


def eye_in_patch(lm_eye, region, mirrored):
    """Eye points in the 60 x 60 patch's pixels (the region resized, eye 2 mirrored)."""
    x0, y0, rw, rh = region
    p = np.empty_like(lm_eye)
    p[:, 0] = (lm_eye[:, 0] - x0) * 60.0 / rw
    p[:, 1] = (lm_eye[:, 1] - y0) * 60.0 / rh
    if mirrored:
        p[:, 0] = 60.0 - p[:, 0]
    return p


def cut_windows(levels, pts, rng, neg_per_eye, other_per_eye=0, tol=(D_TOL, D_TOL)):
    """Framed windows (positives, the scale within 1 - tol[0] .. 1 + tol[1]
    of the framed size), far-off windows
    (negatives) and a sample of every other scanned window (near misses
    included) of one eye."""
    centre = pts.mean(axis=0)
    dist = float(np.hypot(*(pts[0] - pts[3])))
    pos, neg, other = [], [], []
    for k, img in enumerate(level_images(levels)):
        s = SIZES[k]
        a = s / 60.0
        cx, cy, dk = centre[0] * a, centre[1] * a, dist * a
        cols, rows = s - 26, s - 18
        if cols < 1 or rows < 1:
            continue
        ratio = dk / D0
        in_scale = -tol[0] <= ratio - 1 <= tol[1]
        for y in range(rows):
            for x in range(cols):
                ox, oy = x + 12 - cx, y + 8.5 - cy
                if in_scale and abs(ox) <= 1.5 and abs(oy) <= 1.5:
                    pos.append(img[y:y + H, x:x + W].copy())
        far, rest = [], []
        for y in range(rows):
            for x in range(cols):
                ox, oy = x + 12 - cx, y + 8.5 - cy
                if np.hypot(ox, oy) > 4.5 or abs(np.log(max(ratio, 1e-3))) > np.log(1.35):
                    far.append((y, x))
                if not (in_scale and abs(ox) <= 1.5 and abs(oy) <= 1.5):
                    rest.append((y, x))
        for y, x in rng.sample(far, min(len(far), neg_per_eye)):
            neg.append(img[y:y + H, x:x + W].copy())
        for y, x in rng.sample(rest, min(len(rest), other_per_eye)):
            other.append(img[y:y + H, x:x + W].copy())
    return pos, neg, other


def closed_list():
    here = os.path.dirname(os.path.abspath(__file__))
    out = set()
    for line in open(os.path.join(here, 'closed_eye_faces.txt')):
        p = line.split()
        if len(p) == 2 and not line.startswith('#'):
            out.add((p[0], os.path.basename(p[1])))
    return out


def clip_labels():
    """Frame -> eye state (1 open, 0 closed) of the talking-head clip."""
    here = os.path.dirname(os.path.abspath(__file__))
    out = {}
    for line in open(os.path.join(here, 'talking_head_eye_labels.txt')):
        p = line.split()
        if len(p) == 2 and not line.startswith('#'):
            out[int(p[0])] = int(p[1])
    return out


def jittered_windows(patch, pts, rng, count, soft=0.0, near=False, tol=(D_TOL, D_TOL)):
    """More framed windows of one real eye: the 60 x 60 patch resampled
    bilinearly (as the detector's zoom does) at a random scale within the
    framing's tolerance tol (below, above), shift within +-1.5 pixels and turn within +-8 degrees,
    with another brightness and contrast; a share `soft` of them also
    blurred and noisy, as an eye in a dim video frame. With `near`, windows
    beside the eye instead: the centre 3-7 pixels off in any direction, or
    the scale a third too small or too large."""
    centre = pts.mean(axis=0)
    dist = max(1.0, float(np.hypot(*(pts[0] - pts[3]))))
    out = []
    for _ in range(count):
        a = D0 / dist * rng.uniform(1 - tol[0], 1 + tol[1])
        t = np.radians(rng.uniform(-8, 8))
        dx, dy = rng.uniform(-1.5, 1.5), rng.uniform(-1.5, 1.5)
        if near and rng.random() < 0.7:
            r, phi = rng.uniform(3, 7), rng.uniform(0, 2 * np.pi)
            dx, dy = r * np.cos(phi), r * np.sin(phi)
        elif near:
            a *= rng.choice((rng.uniform(0.6, 0.75), rng.uniform(1.33, 1.6)))
        c, s_ = np.cos(t) * a, np.sin(t) * a
        wx, wy = W / 2 + dx, H / 2 + dy
        m = np.float32([[c, -s_, wx - c * centre[0] + s_ * centre[1]],
                        [s_, c, wy - s_ * centre[0] - c * centre[1]]])
        win = cv2.warpAffine(patch, m, (W, H), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
        if rng.random() < soft:
            win = cv2.GaussianBlur(win, (0, 0), rng.uniform(0.4, 1.1))
            win = win.astype(np.float32) * rng.uniform(0.6, 1.0)
            win += np.random.default_rng(rng.randrange(1 << 30)).normal(0, rng.uniform(1, 4), win.shape)
        win = win.astype(np.float32)
        win = (win - win.mean()) * rng.uniform(0.75, 1.25) + win.mean() + rng.uniform(-20, 20)
        out.append(np.clip(win, 0, 255).astype(np.uint8))
    return out


def squeezed(patch, pts, rng):
    """A closed eye squeezed shut as in a broad smile: the patch squashed
    vertically about the eye's line by 0.65-0.9 (cheek and brow pressed
    towards the lids), the lid line darkened, and the patch made as small,
    soft and blocky as a video frame's eye region (JPEG at quality 20-45).
    Returns the patch and the eye points moved with it."""
    cy = float(pts[:, 1].mean())
    f = rng.uniform(0.65, 0.9)
    m = np.float32([[1, 0, 0], [0, f, cy * (1 - f)]])
    out = cv2.warpAffine(patch, m, (patch.shape[1], patch.shape[0]), flags=cv2.INTER_LINEAR,
                         borderMode=cv2.BORDER_REPLICATE).astype(np.float32)
    ys = np.arange(patch.shape[0], dtype=np.float32)[:, None]
    band = np.exp(-0.5 * ((ys - cy) / rng.uniform(1.5, 3.0)) ** 2)
    out *= 1 - rng.uniform(0.05, 0.25) * band
    small = rng.randint(36, 48)
    out = cv2.resize(np.clip(out, 0, 255).astype(np.uint8), (small, small), interpolation=cv2.INTER_AREA)
    ok, enc = cv2.imencode('.jpg', out, [cv2.IMWRITE_JPEG_QUALITY, rng.randint(20, 45)])
    out = cv2.resize(cv2.imdecode(enc, cv2.IMREAD_GRAYSCALE), patch.shape[::-1], interpolation=cv2.INTER_LINEAR)
    moved = pts.copy()
    moved[:, 1] = cy + (pts[:, 1] - cy) * f
    return out, moved


def lid_curves(pts, xs):
    """The upper and lower lid lines of six eye points at the columns xs
    (piecewise linear between the corners; nan outside them)."""
    def curve(idx):
        p = pts[list(idx)]
        p = p[np.argsort(p[:, 0])]
        y = np.interp(xs, p[:, 0], p[:, 1])
        y[(xs < p[0, 0]) | (xs > p[-1, 0])] = np.nan
        return y
    return curve((0, 1, 2, 3)), curve((0, 5, 4, 3))


def lowered_lid(patch, pts, rng, height):
    """An open eye with its upper lid lowered: in every column between the
    corners the band of lid and brow skin above the eye is stretched down so
    that the lid's edge (lashes and all) comes down by `height` (a share of
    the eye's opening there), with a soft edge; the lower part of the
    opening and the lower lid stay. Returns the patch and the eye points
    with the upper ones moved with the lid."""
    h, w = patch.shape
    xs = np.arange(w, dtype=np.float64)
    upper, lower = lid_curves(pts, xs)
    shift = np.nan_to_num(np.clip(lower - upper, 0, None) * height)
    shift = cv2.GaussianBlur(shift.reshape(1, -1).astype(np.float32), (0, 0), 1.0).ravel()
    upper = np.where(np.isnan(upper), np.interp(xs, xs[~np.isnan(upper)], upper[~np.isnan(upper)]), upper)
    band = float(np.hypot(*(pts[0] - pts[3]))) * rng.uniform(0.35, 0.55)
    top, new = upper - band, upper + shift
    ys = np.arange(h, dtype=np.float64)[:, None]
    src = np.where((ys >= top) & (ys <= new), top + (ys - top) * band / np.maximum(new - top, 1e-6), ys)
    mx = np.repeat(xs[None, :], h, axis=0).astype(np.float32)
    out = cv2.remap(patch, mx, src.astype(np.float32), cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
    out = out.astype(np.float32)
    # The new edge softened and a little shadowed, where the lid meets the eye.
    edge = np.exp(-0.5 * ((ys - new) / 1.2) ** 2) * (shift > 0.3)[None, :]
    out = out * (1 - edge) + cv2.GaussianBlur(out, (0, 0), 0.8) * edge
    out *= 1 - rng.uniform(0.0, 0.15) * edge
    moved = pts.copy()
    for k in (1, 2):
        moved[k, 1] += float(np.interp(pts[k, 0], xs, shift))
    return np.clip(out, 0, 255).astype(np.uint8), moved


def held_out(name, file, closed, lfw_valid):
    if name == 'lfw' and os.path.basename(file) in lfw_valid:
        return True
    return (closed or name == 'smilesmiled') and int(hashlib.md5((name + file).encode()).hexdigest(), 16) % 4 == 0


def soften(win, rng):
    """A close-up eye as small and soft as an eye in a face crop: fewer
    pixels across, a little blur, another contrast."""
    small = rng.randint(8, 16)
    win = cv2.resize(win, (small, max(3, small * H // W)), interpolation=cv2.INTER_AREA)
    win = cv2.resize(win, (W, H), interpolation=cv2.INTER_LINEAR)
    win = cv2.GaussianBlur(win, (0, 0), rng.uniform(0.3, 0.8)).astype(np.float32)
    win = (win - win.mean()) * rng.uniform(0.5, 1.1) + win.mean() + rng.uniform(-25, 25)
    return np.clip(win, 0, 255).astype(np.uint8)


def closeup_windows(data, label, rng, jitters):
    """The eyes/train close-ups framed like the face eyes: the close-up's
    eye corners span about 70% of its width, so its width is set to
    0.7 / D0 of the window's pixels; shifted +-1.5 pixels, scaled +-13%,
    softened and mirrored."""
    out = []
    for f in sorted(glob.glob(os.path.join(data, 'eyes/train', label, '*'))):
        img = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
        if img is None:
            continue
        h, w = img.shape
        for _ in range(jitters):
            scale = D0 / (0.7 * w) * rng.uniform(1 - D_TOL, 1 + D_TOL)
            small = cv2.resize(img, (max(8, int(w * scale * 2)), max(8, int(h * scale * 2))),
                               interpolation=cv2.INTER_AREA)
            s2 = small.shape[1] / w
            dx, dy = rng.uniform(-1.5, 1.5), rng.uniform(-1.5, 1.5)
            m = np.float32([[scale / s2, 0, W / 2 + dx - w / 2 * scale],
                            [0, scale / s2, H / 2 + dy - h / 2 * scale]])
            win = cv2.warpAffine(small, m, (W, H), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
            win = soften(win, rng)
            out += [win, win[:, ::-1].copy()]
    return out


def write(path, wins):
    np.ascontiguousarray(np.array(wins, dtype=np.uint8).reshape(-1, H, W)).tofile(path)
    print(path, len(wins))


def windows_step(data, teacher, out, closeups):
    rng = random.Random(23)
    meta = np.load(os.path.join(out, 'meta.npy'), allow_pickle=True)
    lfw_all = sorted(os.path.basename(f) for f in glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))
    lfw_valid = set(lfw_all[5000:5400])
    closed_faces = closed_list()
    # Teacher points that came after the faces step replace the stand-ins.
    points = {}
    tsv = os.path.join(teacher, 'talking_head.tsv')
    if os.path.exists(tsv):
        for r in read_teacher(tsv):
            points[('clip', 'frame%03d' % int(r['file']))] = r['lm']
    labels = clip_labels()
    videos = video_faces(teacher)
    for key, v in videos.items():
        points[('video', key)] = v[3]
    for name in SETS:
        tsv = os.path.join(teacher, name + '.tsv')
        if os.path.exists(tsv):
            for r in read_teacher(tsv):
                points[(name, r['file'])] = r['lm']
    faces = load_cut(out)
    print(len(faces), 'faces found by the face detector of', len(meta), 'teacher faces')
    inside = 0
    open_pos, closed_pos, negs = [], [], []
    open_other, closed_other = [], []
    half_neg = []
    lowered, lowered_montage = [], []
    valid, valid_dim, valid_ssd = [], [], []
    clip_used = {0: 0, 1: 0}
    video_used = {'open': 0, 'half': 0, 'closed': 0}
    montage, half_montage = [], []
    half_used = 0
    photo_state = photo_states()
    states = {'open': 0, 'closed': 0, 'half': 0, 'mixed': 0}
    mine = []
    for idx, box, regions, lv, where in faces:
        name, file, pgm, _, lm, scale, pad = meta[idx][:7]
        if (name, file) not in points:
            continue
        lm = points[(name, file)] * scale + pad
        eyes = [lm[36:42], lm[42:48]]
        ears = [ear(e) for e in eyes]
        pts = [eye_in_patch(eyes[e], regions[e], e == 1) for e in range(2)]
        ok = all(8 <= p.mean(axis=0)[0] <= 52 and 8 <= p.mean(axis=0)[1] <= 52 for p in pts)
        inside += ok
        clip = name == 'clip'
        video = name == 'video'
        if video:
            state = videos[file][0]
            closed_face = state == 'closed' or (state == 'half' and VIDEO_HALF == 'closed')
            open_face = state == 'open'
        elif clip:
            # The clip's labels were set by looking at the frames; unlabelled
            # frames (turned heads, half-shut lids) are left out.
            state = labels.get(int(file[5:]), -1)
            closed_face, open_face = state == 0, state == 1
        else:
            closed_face = (name, os.path.basename(file)) in closed_faces
            open_face = not closed_face and min(ears) >= OPEN_EAR
        teacher_state = photo_state.get((name, os.path.basename(file)))
        half_face = not (clip or video or closed_face) and teacher_state == 'half'
        states['closed' if closed_face else 'half' if half_face else 'open' if open_face else 'mixed'] += 1
        if not clip and not video and held_out(name, file, closed_face, lfw_valid):
            if (closed_face or open_face) and not half_face:
                line = '%s %d %d %d %d %d' % ((pgm,) + tuple(box) + (0 if closed_face else 1,))
                (valid_ssd if name == 'smilesmiled' else valid_dim if scale in DIM_SCALES else valid).append(line)
            continue
        if not ok:
            continue
        if half_face:
            closed_face, open_face = True, False
            half_used += 1
        elif open_face and TEACHER_OPEN_ONLY and photo_state and not (clip or video) and teacher_state != 'open':
            open_face = False
        if not (closed_face or open_face):
            continue
        if clip and open_face and CLIP_OPEN_JITTER < 0:
            continue
        if clip:
            clip_used[1 if open_face else 0] += 1
        if video:
            video_used[videos[file][0]] += 1
        # Every training eye, for smileblink_eye_miner's scan through tables
        # (and smileblink_eye_confirm's confirmation windows): its centre and
        # corner distance in the 60 x 60 patch's pixels follow the state.
        for e in range(2):
            c, d = pts[e].mean(axis=0), float(np.hypot(*(pts[e][0] - pts[e][3])))
            mine.append('%s %d %d %d %.2f %.2f %.2f' % (where[0], where[1], e, 0 if closed_face else 1,
                                                         c[0], c[1], d))
        for e in range(2):
            state = 'closed' if closed_face else 'open'
            levels = lv[e * PER_EYE:(e + 1) * PER_EYE]
            # Open eyes are many: a sample of them, with fewer negatives each
            # (the clip's open eyes all, beside its few shut ones).
            if state == 'open' and not clip and not video and rng.random() > 0.35:
                continue
            if clip:
                # The clip's eyes: all windows around a shut eye are
                # negatives of the open table, which must stay silent on
                # them; more framings of each shut eye than of an LFW one.
                tol = CLOSED_TOL if state == 'closed' else (D_TOL, D_TOL)
                pos, neg, other = cut_windows(levels, pts[e], rng, 20, 600 if state == 'closed' else 6, tol)
                extra = CLIP_SHUT_JITTER if state == 'closed' else CLIP_OPEN_JITTER
                pos += jittered_windows(level_images(levels)[0], pts[e], rng, extra, SOFT_SHARE, tol=tol)
            elif video and state == 'closed':
                pos, neg, other = cut_windows(levels, pts[e], rng, 20, VIDEO_AROUND, CLOSED_TOL)
                pos += jittered_windows(level_images(levels)[0], pts[e], rng, VIDEO_SHUT_JITTER, SOFT_SHARE,
                                        tol=CLOSED_TOL)
            elif state == 'closed':
                pos, neg, other = cut_windows(levels, pts[e], rng, 20, CLOSED_AROUND, CLOSED_TOL)
            else:
                pos, neg, other = cut_windows(levels, pts[e], rng, 20, 2)
            if state == 'closed':
                # Closed eyes are few: many more framings of each.
                if half_face:
                    pos += jittered_windows(level_images(levels)[0], pts[e], rng, HALF_JITTER, SOFT_SHARE,
                                            tol=CLOSED_TOL)
                    if len(half_montage) < 240 and pos:
                        half_montage.append(level_images(levels)[0])
                elif not clip and not video:
                    pos += jittered_windows(level_images(levels)[0], pts[e], rng, 40, SOFT_SHARE, tol=CLOSED_TOL)
                if SQUEEZE_JITTER > 0:
                    # Its own generator, so the other windows stay as they were.
                    # (a new squeeze for every ten framings).
                    sq_rng = random.Random('squeeze %d %d' % (idx, e))
                    for _ in range(0, SQUEEZE_JITTER, 10):
                        patch, moved = squeezed(level_images(levels)[0], pts[e], sq_rng)
                        pos += jittered_windows(patch, moved, sq_rng, 10, SOFT_SHARE, tol=CLOSED_TOL)
                if CLOSED_NEAR_JITTER > 0:
                    # Its own generator, so the other windows stay as they were.
                    near_rng = random.Random('%d %d' % (idx, e))
                    other += jittered_windows(level_images(levels)[0], pts[e], near_rng,
                                              CLOSED_NEAR_JITTER, SOFT_SHARE, near=True)
                if half_face and HALF_AS != 'closed':
                    half_neg += pos + [w[:, ::-1].copy() for w in pos]
                else:
                    closed_pos += pos + [w[:, ::-1].copy() for w in pos]
                closed_other += other + [w[:, ::-1].copy() for w in other]
                if len(montage) < 120 and pos:
                    montage.append(level_images(levels)[0])
            else:
                open_pos += pos + [w[:, ::-1].copy() for w in pos]
                open_other += other
                if LOWERED_SHARE > 0 and not clip and not video and pos:
                    # Its own generator, so the other windows stay as they were.
                    low_rng = random.Random('lowered %d %d' % (idx, e))
                    if low_rng.random() < LOWERED_SHARE:
                        for lo, hi in LOWERED_HEIGHTS:
                            patch, moved = lowered_lid(level_images(levels)[0], pts[e], low_rng,
                                                       low_rng.uniform(lo, hi))
                            wins = jittered_windows(patch, moved, low_rng, LOWERED_JITTER, SOFT_SHARE,
                                                    tol=CLOSED_TOL)
                            lowered += wins + [w[:, ::-1].copy() for w in wins]
                            if len(lowered_montage) < 240:
                                lowered_montage += [level_images(levels)[0], patch]
            negs += neg
    print('faces: %s; eye centres inside their regions: %d of %d' % (states, inside, len(faces)))
    print('clip frames trained on: %d shut, %d open' % (clip_used[0], clip_used[1]))
    print('photo faces the calibrated teacher calls half open, trained on as %s: %d' % (HALF_AS, half_used))
    print('video faces trained on: %d closed, %d half open%s, %d open' %
          (video_used['closed'], video_used['half'], '' if VIDEO_HALF == 'closed' else ' (left out)',
           video_used['open']))
    print('lowered-lid copies of open eyes, trained on as %s: %d windows' % (LOWERED_AS, len(lowered)))
    if LOWERED_AS == 'closed':
        closed_pos += lowered
    else:
        half_neg += lowered
    # Close-ups, framed and softened like the face eyes; the background
    # negatives of prepare_eye_windows.py.
    cu_closed = closeup_windows(data, 'Closed', rng, 8)
    cu_open = closeup_windows(data, 'Open', rng, 4)
    cu_neg = np.fromfile(os.path.join(closeups, 'eye_neg.u8'), np.uint8).reshape(-1, H, W)
    print('closed windows: %d from faces, %d close-ups; open: %d from faces, %d close-ups' %
          (len(closed_pos), len(cu_closed), len(open_pos), len(cu_open)))
    closed_pos += cu_closed
    open_pos += cu_open
    rng.shuffle(open_pos)
    rng.shuffle(closed_pos)
    negs = negs + list(cu_neg[:100000])
    rng.shuffle(negs)
    write(os.path.join(out, 'eye_train_open.u8'), open_pos)
    write(os.path.join(out, 'eye_train_closed.u8'), closed_pos)
    write(os.path.join(out, 'eye_neg.u8'), negs)
    # Every other window around the eyes of one state, for the table of
    # the other: the open table must not answer anywhere on a closed eye
    # (it is tried first and groups at 3), nor the closed table on an open eye.
    rng.shuffle(closed_other)
    rng.shuffle(open_other)
    write(os.path.join(out, 'eye_hard_neg_open.u8'), closed_other)
    write(os.path.join(out, 'eye_hard_neg_closed.u8'), open_other)
    rng.shuffle(half_neg)
    write(os.path.join(out, 'eye_half_neg_open.u8'), half_neg)
    with open(os.path.join(out, 'mine_list.txt'), 'w') as f:
        f.write('\n'.join(mine) + '\n')
    print('eyes listed for mining: %d' % len(mine))
    for path, lines, what in (('valid_list.txt', valid, 'validation faces'),
                              ('valid_dim_list.txt', valid_dim, 'their small dim copies'),
                              ('valid_ssd_list.txt', valid_ssd, 'SMILEsmileD faces')):
        with open(os.path.join(out, path), 'w') as f:
            f.write('\n'.join(lines) + '\n')
        print('%s: %d (%d closed)' % (what, len(lines), sum(v.endswith(' 0') for v in lines)))
    for png, tiles in (('closed_montage.png', montage), ('half_montage.png', half_montage),
                       ('lowered_montage.png', lowered_montage)):
        if tiles:
            rows = [np.hstack(tiles[i:i + 12] + [np.zeros((60, 60), np.uint8)] * (12 - len(tiles[i:i + 12])))
                    for i in range(0, len(tiles), 12)]
            cv2.imwrite(os.path.join(out, png), np.vstack(rows))


def main():
    step = sys.argv[1]
    if step == 'faces':
        faces_step(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5],
                   int(sys.argv[6]) if len(sys.argv) > 6 else 4)
    elif step == 'windows':
        windows_step(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main())
