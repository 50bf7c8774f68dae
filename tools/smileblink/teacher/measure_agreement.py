#!/usr/bin/python3
"""Checks the teacher's labels against the labels the data sets carry.

    /usr/bin/python3 measure_agreement.py [LABELS_DIR] [DATA_DIR] [EYE_LABELS]

Reads the <set>.tsv files that label_faces.mjs wrote and prints: the eye
aspect ratio of the talking-head frames labelled open and closed and the
threshold that separates them best; the "happy" probability against the smile
labels of GENKI-4K and SMILEsmileD; the mouth opening among smiles; how many
faces look younger than 13. Montages for looking at the faces go beside the
labels (low_ear_*.png, big_smiles_*.png, talking_head_eyes.png).
"""
import csv
import os
import sys

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
LABELS = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(HERE, '../../../build/training/teacher-labels'))
DATA = sys.argv[2] if len(sys.argv) > 2 else os.path.normpath(os.path.join(HERE, '../../../../shared/data'))
EYE_LABELS = sys.argv[3] if len(sys.argv) > 3 else os.path.join(HERE, '../talking_head_eye_labels.txt')


def read_set(name):
    path = os.path.join(LABELS, name + '.tsv')
    if not os.path.exists(path):
        return None
    with open(path) as f:
        rows = list(csv.DictReader(f, delimiter='\t'))
    seen = {}
    for r in rows:
        seen[r['file']] = r  # a rerun's row replaces an older one
    return list(seen.values())


# Detections below this score often have a box off the face (mostly on the
# enlarged crops, where the canvas margin draws weak boxes); the agreement
# figures use the faces at or above it.
GOOD = 0.5
EAR_BANDS = ((0, 0.21), (0.21, 0.23), (0.23, 0.25), (0.25, 0.27), (0.27, 0.29), (0.30, 0.32))


def found(rows, min_score=GOOD):
    return [r for r in rows if float(r['face_score'] or 0) >= max(min_score, 1e-9)]


def best_threshold(pos, neg):
    """Threshold t (pos >= t) with the best balanced accuracy, and that accuracy."""
    pos, neg = np.sort(np.asarray(pos, float)), np.sort(np.asarray(neg, float))
    best = (0.5, 0.0)
    for t in np.unique(np.concatenate([pos, neg])):
        tpr = np.mean(pos >= t)
        tnr = np.mean(neg < t)
        acc = (tpr + tnr) / 2
        if acc > best[1]:
            best = (float(t), float(acc))
    return best


def auc(pos, neg):
    pos, neg = np.asarray(pos, float), np.asarray(neg, float)
    allv = np.concatenate([pos, neg])
    ranks = allv.argsort().argsort() + 1.0
    # ties: average ranks
    for v in np.unique(allv):
        m = allv == v
        ranks[m] = ranks[m].mean()
    return (ranks[:len(pos)].sum() - len(pos) * (len(pos) + 1) / 2) / (len(pos) * len(neg))


def summary(v):
    v = np.asarray(v, float)
    if len(v) == 0:
        return 'none'
    q = np.percentile(v, [0, 10, 25, 50, 75, 90, 100])
    return 'n=%d min %.3f p10 %.3f p25 %.3f median %.3f p75 %.3f p90 %.3f max %.3f' % ((len(v),) + tuple(q))


def ear(r):
    return (float(r['left_eye_open']) + float(r['right_eye_open'])) / 2


def load_face(r, size=96, frames=None):
    if frames is not None:
        img = cv2.imread(os.path.join(frames, 'frame%03d.ppm' % int(r['file'])))
    else:
        img = cv2.imread(os.path.join(DATA, r['file']))
    x, y, w, h = (float(r[k]) for k in 'xywh')
    s = max(w, h) * 1.1
    cx, cy = x + w / 2, y + h / 2
    m = np.float32([[size / s, 0, size / 2 - cx * size / s], [0, size / s, size / 2 - cy * size / s]])
    face = cv2.warpAffine(img, m, (size, size), flags=cv2.INTER_CUBIC, borderValue=(128, 128, 128))
    return face


def montage(rows, path, caption, frames=None, per_row=8, size=96):
    tiles = []
    for r in rows:
        t = load_face(r, size, frames)
        cv2.putText(t, caption(r), (2, size - 4), cv2.FONT_HERSHEY_PLAIN, 0.8, (0, 255, 0), 1)
        tiles.append(t)
    if not tiles:
        return
    while len(tiles) % per_row:
        tiles.append(np.zeros_like(tiles[0]))
    grid = np.vstack([np.hstack(tiles[i:i + per_row]) for i in range(0, len(tiles), per_row)])
    cv2.imwrite(path, grid)


def eyes_of_talking_head(out):
    rows = read_set('talking_head')
    if rows is None:
        return
    labels = {}
    for line in open(EYE_LABELS):
        p = line.split()
        if len(p) == 2 and p[0].isdigit():
            labels[int(p[0])] = int(p[1])
    # The clip's faces are small (about 40-80 px) and often score 0.3-0.5
    # with sound boxes, so every detection counts here.
    by_frame = {int(r['file']): r for r in found(rows, 0)}
    out('talking_head: %d frames, face found in %d (%d with score >= %.1f)' % (len(rows), len(found(rows, 0)), len(found(rows)), GOOD))
    for cls, name in ((1, 'open'), (0, 'closed')):
        frames = [n for n, v in labels.items() if v == cls]
        have = [by_frame[n] for n in frames if n in by_frame]
        out('  labelled %s: %d frames, %d with a face; mean EAR %s' % (name, len(frames), len(have), summary([ear(r) for r in have])))
    opened = [ear(by_frame[n]) for n, v in labels.items() if v == 1 and n in by_frame]
    closed = [ear(by_frame[n]) for n, v in labels.items() if v == 0 and n in by_frame]
    if opened and closed:
        t, acc = best_threshold(opened, closed)
        out('  best EAR threshold (open >= t): %.3f, balanced accuracy %.3f, AUC %.3f' % (t, acc, auc(opened, closed)))
    # Every labelled closed frame and its neighbours, to check the numbering.
    pick = [by_frame[n] for n in sorted(labels) if labels[n] == 0 and n in by_frame]
    pick += [by_frame[n] for n in (10, 100, 120, 160, 190, 200) if n in by_frame]
    montage(pick, os.path.join(LABELS, 'talking_head_eyes.png'),
            lambda r: '%s %s %.2f' % (r['file'], labels.get(int(r['file']), '-'), ear(r)),
            frames=os.path.join(LABELS, 'frames'), size=128)
    tiles = []
    for r in pick:
        t = eye_strip(r, frames=os.path.join(LABELS, 'frames'))
        cv2.putText(t, '%s %s %.3f' % (r['file'], labels.get(int(r['file']), '-'), ear(r)), (2, 60),
                    cv2.FONT_HERSHEY_PLAIN, 0.9, (0, 255, 0), 1)
        tiles.append(t)
    while len(tiles) % 4:
        tiles.append(np.zeros_like(tiles[0]))
    cv2.imwrite(os.path.join(LABELS, 'talking_head_eye_strips.png'),
                np.vstack([np.hstack(tiles[i:i + 4]) for i in range(0, len(tiles), 4)]))


def smiles(out, name, is_smile):
    rows = read_set(name)
    if rows is None:
        return
    f = found(rows)
    pos = [r for r in f if is_smile(r['file'])]
    neg = [r for r in f if not is_smile(r['file'])]
    out('%s: %d images, face found in %d, %d with score >= %.1f (%d smiling, %d not)' % (
        name, len(rows), len(found(rows, 0)), len(f), GOOD, len(pos), len(neg)))
    if pos and neg:
        hp = [float(r['happy']) for r in pos]
        hn = [float(r['happy']) for r in neg]
        t, acc = best_threshold(hp, hn)
        out('  happy >= %.3f: balanced accuracy %.3f (AUC %.3f); at 0.5: smiles %.3f, non-smiles %.3f'
            % (t, acc, auc(hp, hn), np.mean(np.asarray(hp) >= 0.5), np.mean(np.asarray(hn) < 0.5)))
        mo = [float(r['mouth_open']) for r in pos]
        out('  mouth_open among labelled smiles: %s' % summary(mo))
        out('  mouth_open among labelled non-smiles: %s' % summary([float(r['mouth_open']) for r in neg]))
        mo = np.asarray(mo)
        out('  share of labelled smiles with mouth_open >= 0.10 / 0.15 / 0.20 / 0.25: %.3f / %.3f / %.3f / %.3f'
            % tuple(np.mean(mo >= t) for t in (0.10, 0.15, 0.20, 0.25)))
        top = sorted(pos, key=lambda r: -float(r['mouth_open']))
        montage(top[:32], os.path.join(LABELS, 'big_smiles_%s.png' % name),
                lambda r: '%.2f' % float(r['mouth_open']))
        # eight smiles from each band of opening, for placing a threshold
        rng = np.random.default_rng(1)
        bands = []
        for lo in (0.02, 0.06, 0.10, 0.14, 0.18, 0.22, 0.26):
            b = [r for r in pos if lo <= float(r['mouth_open']) < lo + 0.04]
            bands += [b[i] for i in sorted(rng.choice(len(b), min(8, len(b)), replace=False))]
        montage(bands, os.path.join(LABELS, 'smile_opening_bands_%s.png' % name),
                lambda r: '%.2f' % float(r['mouth_open']), size=112)
        # where the teacher and the set disagree most: non-smiles it calls
        # happy, then smiles it calls not happy
        confident_neg = [r for r in neg if float(r['happy']) > 0.9]
        confident_pos = [r for r in pos if float(r['happy']) < 0.05]
        out('  labelled non-smiles with happy > 0.9: %d; labelled smiles with happy < 0.05: %d'
            % (len(confident_neg), len(confident_pos)))
        montage(confident_neg[:16] + confident_pos[:16], os.path.join(LABELS, 'smile_disagreements_%s.png' % name),
                lambda r: ('smile ' if is_smile(r['file']) else 'not ') + '%.2f' % float(r['happy']))
        low = sorted(f, key=ear)[:32]
        montage(low, os.path.join(LABELS, 'low_ear_%s.png' % name), lambda r: '%.2f' % ear(r))
        eye_bands(f, os.path.join(LABELS, 'ear_bands_%s.png' % name), EAR_BANDS)


def eye_strip(r, w=192, h=64, frames=None):
    """Both eyes (landmarks 36-47) cut out and enlarged."""
    if frames is not None:
        img = cv2.imread(os.path.join(frames, 'frame%03d.ppm' % int(r['file'])))
    else:
        img = cv2.imread(os.path.join(DATA, r['file']))
    xs = [float(r['lx%d' % i]) for i in range(36, 48)]
    ys = [float(r['ly%d' % i]) for i in range(36, 48)]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    s = (max(xs) - min(xs)) * 1.4 / w
    m = np.float32([[1 / s, 0, w / 2 - cx / s], [0, 1 / s, h / 2 - cy / s]])
    return cv2.warpAffine(img, m, (w, h), flags=cv2.INTER_CUBIC, borderValue=(128, 128, 128))


def eye_bands(rows, path, bands, frames=None, per_band=6):
    """Eye strips of a few faces from each band of eye aspect ratio."""
    rng = np.random.default_rng(1)
    lines = []
    for lo, hi in bands:
        b = [r for r in rows if lo <= ear(r) < hi]
        pick = [b[i] for i in sorted(rng.choice(len(b), min(per_band, len(b)), replace=False))]
        tiles = []
        for r in pick:
            t = eye_strip(r, frames=frames)
            cv2.putText(t, '%.3f' % ear(r), (2, 60), cv2.FONT_HERSHEY_PLAIN, 0.9, (0, 255, 0), 1)
            tiles.append(t)
        while len(tiles) < per_band:
            tiles.append(np.zeros((64, 192, 3), np.uint8))
        lines.append(np.hstack(tiles))
    cv2.imwrite(path, np.vstack(lines))


def fixed_box_against_detector(out):
    """SMILEsmileD is labelled on a fixed box; a detector run on part of it
    (smilesmiled_ssd_sample.tsv) tells how much the box changes the labels."""
    fixed = read_set('smilesmiled')
    path = os.path.join(LABELS, 'smilesmiled_ssd_sample.tsv')
    if fixed is None or not os.path.exists(path):
        return
    with open(path) as f:
        det = {r['file']: r for r in csv.DictReader(f, delimiter='\t') if float(r['face_score'] or 0) >= 0.7}
    common = [(det[r['file']], r) for r in fixed if r['file'] in det and float(r['face_score'] or 0) > 0]
    if len(common) < 10:
        return
    parts = []
    for col in ('happy', 'mouth_open', 'left_eye_open', 'right_eye_open', 'age'):
        a = np.array([float(d[col]) for d, _ in common])
        b = np.array([float(x[col]) for _, x in common])
        parts.append('%s r=%.3f (means %.3f, %.3f)' % (col, np.corrcoef(a, b)[0, 1], a.mean(), b.mean()))
    out('smilesmiled fixed box against detector boxes scoring >= 0.7 on %d crops: %s' % (len(common), '; '.join(parts)))


def eyes_of_photos(out, name):
    rows = read_set(name)
    if rows is None:
        return
    f = found(rows)
    out('%s: %d images, face found in %d, %d with score >= %.1f; mean EAR %s' % (
        name, len(rows), len(found(rows, 0)), len(f), GOOD, summary([ear(r) for r in f])))
    low = sorted(f, key=ear)[:32]
    montage(low, os.path.join(LABELS, 'low_ear_%s.png' % name), lambda r: '%.2f' % ear(r))
    eye_bands(f, os.path.join(LABELS, 'ear_bands_%s.png' % name), EAR_BANDS)


def ages(out):
    for name in ('talking_head', 'genki4k', 'lfw', 'smilesmiled', 'cmu_pose'):
        rows = read_set(name)
        if rows is None:
            continue
        f = found(rows, 0 if name == 'talking_head' else GOOD)
        young = [r for r in f if float(r['age']) < 13]
        out('age: %s %d of %d faces under 13 (under 8: %d, under 18: %d)' % (
            name, len(young), len(f), sum(float(r['age']) < 8 for r in f), sum(float(r['age']) < 18 for r in f)))
        if young and name != 'talking_head':
            montage(young[:48], os.path.join(LABELS, 'young_%s.png' % name), lambda r: '%.0f' % float(r['age']))


def main():
    lines = []

    def out(s):
        print(s)
        lines.append(s)

    eyes_of_talking_head(out)
    smiles(out, 'genki4k', lambda f: '/genki4k/1/' in f)
    smiles(out, 'smilesmiled', lambda f: '/positives/' in f)
    fixed_box_against_detector(out)
    eyes_of_photos(out, 'lfw')
    eyes_of_photos(out, 'cmu_pose')
    ages(out)
    with open(os.path.join(LABELS, 'agreement.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
