#!/usr/bin/python3
"""Contact sheets of the talking-head clip's eyes as the blink detector cuts
them (the 60 x 60 patches of both eyes from smileblink_eye_cut's levels,
eye 2 mirrored), one tile per frame with its number, for labelling the
frames' eye state by eye into talking_head_eye_labels.txt.

Usage: clip_eye_sheets.py <faces dir of prepare_face_eye_windows.py> <out.png> [first last]
"""
import glob
import os
import sys

import cv2
import numpy as np

SIZES = [60, 52, 45, 39, 34, 30]
PER_EYE = sum(s * s for s in SIZES)


def main():
    out, png = sys.argv[1], sys.argv[2]
    first, last = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (0, 1 << 30)
    meta = np.load(os.path.join(out, 'meta.npy'), allow_pickle=True)
    tiles = {}
    for d in sorted(glob.glob(os.path.join(out, 'shard*')) + glob.glob(os.path.join(out, 'given*'))):
        lv = np.fromfile(os.path.join(d, 'levels.u8'), np.uint8)
        for j, line in enumerate(open(os.path.join(d, 'faces.txt'))):
            m = meta[int(line.split()[5])]
            if m[0] != 'clip':
                continue
            n = int(m[1][5:])
            if not first <= n <= last:
                continue
            eyes = [lv[(2 * j + e) * PER_EYE:(2 * j + e) * PER_EYE + 3600].reshape(60, 60) for e in range(2)]
            tile = cv2.resize(np.hstack(eyes), (240, 120), interpolation=cv2.INTER_NEAREST)
            tile = cv2.copyMakeBorder(tile, 16, 2, 2, 2, cv2.BORDER_CONSTANT, value=0)
            cv2.putText(tile, '%d%s' % (n, '' if d.split('/')[-1].startswith('shard') else ' g'),
                        (4, 13), cv2.FONT_HERSHEY_SIMPLEX, 0.45, 255, 1)
            tiles[n] = tile
    keys = sorted(tiles)
    rows = []
    for i in range(0, len(keys), 6):
        row = [tiles[k] for k in keys[i:i + 6]]
        row += [np.zeros_like(row[0])] * (6 - len(row))
        rows.append(np.hstack(row))
    cv2.imwrite(png, np.vstack(rows))
    print(len(keys), 'frames')


if __name__ == '__main__':
    main()
