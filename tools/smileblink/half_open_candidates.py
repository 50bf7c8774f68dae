#!/usr/bin/python3
"""Contact sheets of the face photos most likely to hold half-open lids, to
be checked by eye: the training faces of a set ranked by the calibrated
teacher's shut score (eye_ear_calibration.py's photo_states.tsv), each
shown as one strip of both eyes about the teacher's eye points, numbered.

Usage: half_open_candidates.py <data dir> <teacher dir> <photo_states.tsv> <out dir> <set> [top N] [first]

Leaves out the faces already checked closed (closed_eye_faces.txt), the
held-out photos (never trained on, so not worth a look) and, with
CANDIDATE_SEEN naming a file of "<set> <file>" lines, the faces looked at
before (so a look at a part of the set's teacher labels carries over). Writes <out
dir>/<set>_candidates.txt ("<sheet>:<number> <set> <file> <score>", best
first) and <out dir>/<set>_sheet<k>.png (40 faces a sheet, 4 across). The
faces found half open are listed in half_open_eye_faces.txt beside this
script.
"""
import glob
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import prepare_face_eye_windows as pfw  # noqa: E402

TILE_W, TILE_H = 240, 80
PER_SHEET, ACROSS = 40, 4


def eye_strip(grey, lm):
    """Both eyes, corner to corner with a margin, as one TILE_W x TILE_H strip."""
    left, right = lm[36], lm[45]
    c = (lm[36:48].mean(axis=0))
    span = max(8.0, float(np.hypot(*(right - left))))
    w = 1.45 * span
    h = w * TILE_H / TILE_W
    m = np.float32([[TILE_W / w, 0, TILE_W / 2 - c[0] * TILE_W / w],
                    [0, TILE_H / h, TILE_H / 2 - (c[1] - 0.05 * h) * TILE_H / h]])
    return cv2.warpAffine(grey, m, (TILE_W, TILE_H), flags=cv2.INTER_CUBIC, borderMode=cv2.BORDER_REPLICATE)


def main():
    if len(sys.argv) < 6:
        print(__doc__)
        return 2
    data, teacher, states, out, name = sys.argv[1:6]
    top = int(sys.argv[6]) if len(sys.argv) > 6 else 200
    first = int(sys.argv[7]) if len(sys.argv) > 7 else 0
    os.makedirs(out, exist_ok=True)
    score = {}
    for line in open(states):
        p = line.rstrip('\n').split('\t')
        if len(p) == 4 and p[0] == name:
            score[p[1]] = float(p[2])
    closed = pfw.closed_list()
    seen = set()
    if os.environ.get('CANDIDATE_SEEN'):
        seen = {tuple(line.split()[:2]) for line in open(os.environ['CANDIDATE_SEEN']) if len(line.split()) >= 2}
    lfw_all = sorted(os.path.basename(f) for f in glob.glob(os.path.join(data, 'faces/lfw/*.jpg')))
    lfw_valid = set(lfw_all[5000:5400])
    ranked = []
    for r in pfw.teacher_rows(data, teacher, name):
        base = os.path.basename(r['file'])
        if base not in score or (name, base) in closed or (name, r['file']) in seen or \
                pfw.held_out(name, r['file'], False, lfw_valid):
            continue
        ranked.append((score[base], r))
    ranked.sort(key=lambda s: -s[0])
    ranked = ranked[first:first + top]
    with open(os.path.join(out, '%s_candidates.txt' % name), 'a' if first else 'w') as f:
        for k, (s, r) in enumerate(ranked):
            f.write('%d:%d %s %s %.3f\n' % ((first + k) // PER_SHEET, k % PER_SHEET, name, r['file'], s))
    for sheet in range(0, len(ranked), PER_SHEET):
        tiles = []
        for k, (s, r) in enumerate(ranked[sheet:sheet + PER_SHEET]):
            grey = cv2.imread(pfw.image_path(data, name, r['file']), cv2.IMREAD_GRAYSCALE)
            t = eye_strip(grey, r['lm'])
            cv2.rectangle(t, (0, 0), (24, 14), 0, -1)
            cv2.putText(t, str(k), (2, 11), cv2.FONT_HERSHEY_SIMPLEX, 0.4, 255, 1)
            tiles.append(cv2.copyMakeBorder(t, 2, 2, 2, 2, cv2.BORDER_CONSTANT, value=0))
        while len(tiles) % ACROSS:
            tiles.append(np.zeros_like(tiles[0]))
        rows = [np.hstack(tiles[i:i + ACROSS]) for i in range(0, len(tiles), ACROSS)]
        cv2.imwrite(os.path.join(out, '%s_sheet%d.png' % (name, (first + sheet) // PER_SHEET)), np.vstack(rows))
    print('%d %s faces ranked from %d; sheets in %s' % (len(ranked), name, first, out))
    return 0


if __name__ == '__main__':
    sys.exit(main())
