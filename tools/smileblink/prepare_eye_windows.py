#!/usr/bin/python3
"""Cuts the eye-cascade training windows (24 x 17 grey, the closed-eye
window; the open-eye window is its 19 x 12 part at (2, 2)) into raw files
for the cascade trainer.

Positives come from the eye close-ups: the eye is framed so that it spans
about 85% of the window width (the framing an eye has in the blink
detector's scan levels 4..1 of the 60 x 60 eye patch), with jitter of
+-1.5 px and +-8% scale so that a true eye yields a cluster of passing
windows, and mirrored copies (the set mixes left and right eyes).
Negatives are windows of all sizes from LFW faces away from both eyes and
from scenes without faces.

Usage: prepare_eye_windows.py <data dir> <out dir>
"""
import glob
import os
import random
import sys

import cv2
import numpy as np

W, H = 24, 17


def soften(win, rng):
    """The eye as a face photo shows it: fewer pixels across the eye, so
    lashes and lid lines blur, and a different contrast."""
    small = rng.randint(7, 16)
    win = cv2.resize(win, (small, max(3, small * H // W)), interpolation=cv2.INTER_AREA)
    win = cv2.resize(win, (W, H), interpolation=cv2.INTER_LINEAR).astype(np.float32)
    win = (win - win.mean()) * rng.uniform(0.6, 1.2) + win.mean() + rng.uniform(-20, 20)
    return np.clip(win, 0, 255).astype(np.uint8)


def eye_windows(path, jitters, rng):
    img = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
    if img is None:
        return []
    out = []
    h, w = img.shape
    for j in range(jitters):
        if j == 0:
            frac, dx, dy = 0.85, 0.0, 0.0
        else:
            frac = 0.85 * rng.uniform(0.92, 1.08)
            dx, dy = rng.uniform(-1.5, 1.5) / W, rng.uniform(-1.5, 1.5) / H
        cw = frac * w
        ch = cw * H / W
        cx = w / 2 + dx * cw
        cy = h / 2 + dy * ch
        x0, y0 = int(round(cx - cw / 2)), int(round(cy - ch / 2))
        x1, y1 = int(round(cx + cw / 2)), int(round(cy + ch / 2))
        x0, y0, x1, y1 = max(0, x0), max(0, y0), min(w, x1), min(h, y1)
        win = cv2.resize(img[y0:y1, x0:x1], (W, H), interpolation=cv2.INTER_AREA)
        if j > 0 and rng.random() < 0.6:
            win = soften(win, rng)
        out.append(win)
        out.append(win[:, ::-1])
    return out


def near_eye_negatives(files, per, rng):
    """Parts of eyes: windows zoomed into the eye or shifted off it, so that
    only a well-framed eye passes and detections cluster tightly."""
    out = []
    for path in files:
        img = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
        if img is None:
            continue
        h, w = img.shape
        for _ in range(per):
            frac = rng.uniform(0.35, 0.6)
            cw, ch = frac * w, frac * w * H / W
            if rng.random() < 0.5:
                cx, cy = rng.uniform(cw / 2, w - cw / 2), rng.uniform(ch / 2, h - ch / 2)
            else:
                frac = rng.uniform(0.7, 0.95)
                cw, ch = frac * w, frac * w * H / W
                side = rng.choice((-1, 1))
                cx = w / 2 + side * rng.uniform(0.22, 0.4) * cw
                cy = h / 2 + rng.uniform(-0.5, 0.5) * ch
            x0, y0 = max(0, int(cx - cw / 2)), max(0, int(cy - ch / 2))
            x1, y1 = min(w, int(cx + cw / 2)), min(h, int(cy + ch / 2))
            if x1 - x0 < 4 or y1 - y0 < 4:
                continue
            win = cv2.resize(img[y0:y1, x0:x1], (W, H), interpolation=cv2.INTER_AREA)
            out.append(soften(win, rng) if rng.random() < 0.5 else win)
    return out


def write(path, wins):
    arr = np.ascontiguousarray(np.array(wins, dtype=np.uint8))
    arr.tofile(path)
    print(path, len(wins))


def negatives(data, count, rng):
    lfw = sorted(glob.glob(os.path.join(data, 'faces/lfw/**/*.*'), recursive=True))
    scenes = sorted(glob.glob(os.path.join(data, 'faces/negatives/*.*')))
    rng.shuffle(lfw)
    # Eye centres of LFW's 250 x 250 framing.
    eyes = [(103.0, 114.0), (147.0, 114.0)]
    wins = []
    per = 120
    srcs = [(p, True) for p in lfw[:3000]] + [(p, False) for p in scenes]
    rng.shuffle(srcs)
    while len(wins) < count:
        for p, face in srcs:
            img = cv2.imread(p, cv2.IMREAD_GRAYSCALE)
            if img is None:
                continue
            h, w = img.shape
            got = 0
            tries = 0
            while got < per and tries < per * 4:
                tries += 1
                ww = rng.uniform(12, 90 if face else 160)
                wh = ww * H / W
                if ww >= w or wh >= h:
                    continue
                x = rng.uniform(0, w - ww)
                y = rng.uniform(0, h - wh)
                if face:
                    cx, cy = x + ww / 2, y + wh / 2
                    if any(abs(cx - ex) < 0.45 * ww + 4 and abs(cy - ey) < 0.45 * wh + 4 for ex, ey in eyes):
                        continue
                crop = img[int(y):int(y + wh), int(x):int(x + ww)]
                if crop.shape[0] < 2 or crop.shape[1] < 2:
                    continue
                wins.append(cv2.resize(crop, (W, H), interpolation=cv2.INTER_AREA))
                got += 1
            if len(wins) >= count:
                break
    return wins[:count]


def main():
    data, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(15)
    for split, jit in (('train', 8), ('valid', 1)):
        for label in ('Open', 'Closed'):
            files = sorted(glob.glob(os.path.join(data, 'eyes', split, label, '*')))
            wins = [w for f in files for w in eye_windows(f, jit, rng)]
            write(os.path.join(out, 'eye_%s_%s.u8' % (split, label.lower())), wins)
    train = sorted(glob.glob(os.path.join(data, 'eyes/train/*/*')))
    near = near_eye_negatives(train, 40, rng)
    wins = negatives(data, 600000, rng) + near
    rng.shuffle(wins)
    write(os.path.join(out, 'eye_neg.u8'), wins)


if __name__ == '__main__':
    main()
