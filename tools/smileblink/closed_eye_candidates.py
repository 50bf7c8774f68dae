#!/usr/bin/python3
"""Candidates for closed eyes among the teacher-labelled face photos, to be
checked by eye: closed eyes are rare in LFW, GENKI-4K and SMILEsmileD, and
the landmark teacher's eye aspect ratio barely drops on them, so the faces
are ranked by a second opinion and the top of the ranking is shown on
numbered contact sheets.

The second opinion is a linear SVM on HOG features of the two eyes,
trained on the eyes/train close-ups (shrunk and blurred to the size of an
eye in a face photo); each face's eyes are cut around the teacher's eye
points with the close-ups' framing. Score = mean closed-eye margin of the
two eyes minus 8 x (mean eye aspect ratio - 0.28).

Usage: closed_eye_candidates.py <data dir> <teacher dir> <out dir> [top N]
Writes <out dir>/candidates.txt ("<sheet>:<number> <set> <file> <score>",
best first) and <out dir>/sheet<k>.png (60 faces each: both eyes, number
in the corner). The faces found closed are listed, by set and file, in
closed_eye_faces.txt beside this script.
"""
import glob
import os
import random
import sys

import cv2
import numpy as np

SIDE = 32
SETS = tuple(os.environ.get('CANDIDATE_SETS', 'lfw genki4k smilesmiled').split())


def hog():
    return cv2.HOGDescriptor((SIDE, SIDE), (16, 16), (8, 8), (8, 8), 9)


def closeup_training(data, rng):
    feats, labels = [], []
    h = hog()
    for label, folder in ((1, 'Closed'), (-1, 'Open')):
        for f in sorted(glob.glob(os.path.join(data, 'eyes/train', folder, '*'))):
            img = cv2.imread(f, cv2.IMREAD_GRAYSCALE)
            if img is None:
                continue
            for _ in range(3):
                small = rng.randint(10, 28)
                w = cv2.resize(img, (small, small), interpolation=cv2.INTER_AREA)
                w = cv2.resize(w, (SIDE, SIDE), interpolation=cv2.INTER_LINEAR)
                for v in (w, w[:, ::-1].copy()):
                    feats.append(h.compute(v).ravel())
                    labels.append(label)
    return np.array(feats, np.float32), np.array(labels, np.int32)


def closeup_svm(data):
    """The linear SVM on the close-ups' HOG features: (weights, rho, sign),
    the closed-eye margin of a feature vector f being sign * (f . w - rho)."""
    X, y = closeup_training(data, random.Random(5))
    svm = cv2.ml.SVM_create()
    svm.setType(cv2.ml.SVM_C_SVC)
    svm.setKernel(cv2.ml.SVM_LINEAR)
    svm.setC(0.1)
    svm.train(X, cv2.ml.ROW_SAMPLE, y)
    sv = svm.getSupportVectors()
    alpha, _, rho = svm.getDecisionFunction(0)[:3]
    wvec = (alpha.T @ sv if sv.shape[0] > 1 else sv).ravel()
    # OpenCV's decision is sum - rho with the sign of the first label seen.
    sign = 1.0 if float(np.dot(X[y == 1].mean(0), wvec) - rho) > float(np.dot(X[y == -1].mean(0), wvec) - rho) else -1.0
    return wvec, rho, sign


def eye_crop(grey, pts):
    """The eye framed as the close-ups frame it: its corners span 70% of the side."""
    c = pts.mean(axis=0)
    side = max(4.0, np.hypot(*(pts[0] - pts[3])) / 0.7)
    m = np.float32([[SIDE / side, 0, SIDE / 2 - c[0] * SIDE / side],
                    [0, SIDE / side, SIDE / 2 - (c[1] - 0.1 * side) * SIDE / side]])
    return cv2.warpAffine(grey, m, (SIDE, SIDE), flags=cv2.INTER_AREA, borderMode=cv2.BORDER_REPLICATE)


def main():
    data, teacher, out = sys.argv[1:4]
    top = int(sys.argv[4]) if len(sys.argv) > 4 else 600
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    from prepare_face_eye_windows import ear, image_path, nominal_lfw_rows, read_teacher
    os.makedirs(out, exist_ok=True)
    wvec, rho, sign = closeup_svm(data)
    h = hog()
    scored = []
    for name in SETS:
        tsv = os.path.join(teacher, name + '.tsv')
        if os.path.exists(tsv):
            rows = read_teacher(tsv)
        elif name == 'lfw':
            print('no teacher labels for lfw: its fixed framing')
            rows = nominal_lfw_rows(data)
        else:
            print('no teacher labels for', name)
            continue
        for r in rows:
            if r['score'] < 0.5:
                continue
            src = image_path(data, name, r['file'])
            grey = cv2.imread(src, cv2.IMREAD_GRAYSCALE) if src else None
            if grey is None:
                continue
            eyes = [r['lm'][36:42], r['lm'][42:48]]
            crops = [eye_crop(grey, e) for e in eyes]
            margin = np.mean([sign * (float(np.dot(h.compute(c).ravel(), wvec)) - rho) for c in crops])
            e = np.mean([ear(x) for x in eyes])
            scored.append((margin - 8 * (e - 0.28), name, r['file'], crops))
    scored.sort(key=lambda s: -s[0])
    with open(os.path.join(out, 'candidates.txt'), 'w') as f:
        for k, (score, name, file, crops) in enumerate(scored[:top]):
            f.write('%d:%d %s %s %.3f\n' % (k // 60, k % 60, name, file, score))
    for sheet in range(0, min(top, len(scored)), 60):
        tiles = []
        for k, (score, name, file, crops) in enumerate(scored[sheet:sheet + 60]):
            t = cv2.resize(np.hstack(crops), (128, 64), interpolation=cv2.INTER_LINEAR)
            cv2.putText(t, str(k), (1, 10), cv2.FONT_HERSHEY_SIMPLEX, 0.35, 255, 1)
            tiles.append(cv2.copyMakeBorder(t, 1, 1, 1, 1, cv2.BORDER_CONSTANT, value=0))
        while len(tiles) % 6:
            tiles.append(np.zeros_like(tiles[0]))
        rows = [np.hstack(tiles[i:i + 6]) for i in range(0, len(tiles), 6)]
        cv2.imwrite(os.path.join(out, 'sheet%d.png' % (sheet // 60)), np.vstack(rows))
    print(len(scored), 'faces scored; sheets of the top', min(top, len(scored)), 'in', out)


if __name__ == '__main__':
    main()
