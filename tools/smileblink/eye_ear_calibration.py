#!/usr/bin/python3
"""Calibrates the landmark teacher's eye opening against the hand labels of
the training face videos, then labels the eyes of the face photo sets with
it: half open (counted with the closed eyes by the eye trainer), open, or
in between (left out).

    eye_ear_calibration.py <data dir> <teacher dir> <videos dir> <out dir>

<teacher dir>/video_faces.tsv holds the teacher's 68 points on the crops
that video_eye_states.py frames cut from the training videos (the
validation videos are never cut there, so never looked at here);
<videos dir>/faces.tsv their hand labels (open, half, closed).

Two measures of a face, both around the teacher's eye points:
  ear    the mean aspect ratio of its two eyes;
  shut   a logistic score over that ratio and the closed-eye margin of a
         linear SVM on HOG features of the two eyes, trained on the
         eyes/train close-ups (closed_eye_candidates.py's second opinion);
         the logistic weights are fitted on the training videos' faces,
         open against half open or closed.
For each, two thresholds on the training videos: `half` where at most
HALF_OPEN_SHARE of the open faces score as shut or more, `open` where at
most OPEN_SHUT_SHARE of the half-open and closed faces score as open or
more. The agreement of the three classes (half open, between, open) with
the hand labels is printed for both.

The video thresholds do not carry over to the photos: the SVM margin
moves with the picture (soft, dim video frames against sharp photos), and
the shut score's video threshold calls about four in ten LFW faces half
open. Faces behind dark glasses are never called half open (DARK_RATIO). So the video faces fix the measure and its weights, and each photo
set places its own thresholds against its own hand labels, the faces
checked closed by eye (closed_eye_faces.txt): half open from the
PHOTO_HALF_PCT-th percentile of those faces' score, open under the
PHOTO_OPEN_PCT-th percentile of all the set's faces. Every teacher-labelled
LFW and SMILEsmileD face is written to <out dir>/photo_states.tsv (set,
file name, score, state: half, between or open); <out dir>/calibration.txt
holds the thresholds and the fitted weights.
"""
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import closed_eye_candidates as cec  # noqa: E402
import prepare_face_eye_windows as pfw  # noqa: E402

HALF_OPEN_SHARE = float(os.environ.get('EYE_HALF_OPEN_SHARE', 0.02))
OPEN_SHUT_SHARE = float(os.environ.get('EYE_OPEN_SHUT_SHARE', 0.10))
TEACHER = os.environ.get('EYE_TEACHER', 'shut')
PHOTO_HALF_PCT = float(os.environ.get('EYE_PHOTO_HALF_PCT', 10))
PHOTO_OPEN_PCT = float(os.environ.get('EYE_PHOTO_OPEN_PCT', 75))
# Dark glasses score as shut eyes: a face whose eyes are darker than
# DARK_RATIO times the bridge of its nose (the same framing about the
# teacher's nose points) is never called half open.
DARK_RATIO = 0.5
PHOTO_SETS = ('lfw', 'smilesmiled')
STATES = ('open', 'half', 'closed')


class Margin:
    """The close-up SVM's closed-eye margin of a face's two eyes."""

    def __init__(self, data):
        self.w, self.rho, self.sign = cec.closeup_svm(data)
        self.hog = cec.hog()

    def __call__(self, grey, lm):
        crops = [cec.eye_crop(grey, e) for e in (lm[36:42], lm[42:48])]
        return float(np.mean([self.sign * (float(self.hog.compute(c).ravel() @ self.w) - self.rho)
                              for c in crops]))


def cec_closed():
    """(set, file name) of the photo faces checked closed by eye."""
    return pfw.closed_list()


def mean_ear(lm):
    return 0.5 * (pfw.ear(lm[36:42]) + pfw.ear(lm[42:48]))


def fit_logistic(X, y, rounds=3000, rate=0.5):
    """Plain gradient descent on standardised features; returns (mean, sd, weights, bias)."""
    mu, sd = X.mean(0), X.std(0) + 1e-9
    Z = (X - mu) / sd
    w, b = np.zeros(X.shape[1]), 0.0
    for _ in range(rounds):
        p = 1.0 / (1.0 + np.exp(-(Z @ w + b)))
        g = p - y
        w -= rate * (Z.T @ g / len(y) + 1e-3 * w)
        b -= rate * float(g.mean())
    return mu, sd, w, b


def thresholds(score, state):
    """Thresholds on a shut-going-up score: half and open."""
    o = np.sort(score[state == 'open'])
    shut = np.sort(score[state != 'open'])
    half = o[min(len(o) - 1, int(np.ceil((1.0 - HALF_OPEN_SHARE) * len(o))))] + 1e-6
    opened = shut[int(np.floor(OPEN_SHUT_SHARE * len(shut)))] - 1e-6
    return float(half), float(min(opened, half))


def classes(score, half, opened):
    return np.where(score >= half, 'half', np.where(score < opened, 'open', 'between'))


def agreement(name, score, state, half, opened):
    print('%s: half open at %.4f and above, open under %.4f' % (name, half, opened))
    print('  hand label -> teacher: half open / between / open')
    c = classes(score, half, opened)
    for s in STATES:
        k = c[state == s]
        n = max(1, len(k))
        a, b, o = int((k == 'half').sum()), int((k == 'between').sum()), int((k == 'open').sum())
        print('  %-6s %d / %d / %d  (%.1f %% / %.1f %% / %.1f %%)' % (s, a, b, o, 100.0 * a / n, 100.0 * b / n,
                                                                    100.0 * o / n))


def held_out_agreement(X, state, videos_of):
    """The shut score fitted and thresholded on all training videos but
    one, judged on that one, summed over the five."""
    videos_of = np.array(videos_of)
    counts = {s: [0, 0] for s in STATES}
    for v in sorted(set(videos_of)):
        fit = videos_of != v
        mu, sd, w, b = fit_logistic(X[fit], (state[fit] != 'open').astype(np.float64))
        half, _ = thresholds(((X[fit] - mu) / sd) @ w + b, state[fit])
        score = ((X[~fit] - mu) / sd) @ w + b
        for s in STATES:
            k = score[state[~fit] == s]
            counts[s][0] += int((k >= half).sum())
            counts[s][1] += len(k)
    print('shut, each training video judged by the fit on the other four: called half open %s' % ', '.join(
        '%s %d of %d' % (s, a, n) for s, (a, n) in counts.items()))


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    data, teacher, videos, out = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    margin = Margin(data)
    pfw.VIDEO_DIR = videos
    feats, state, videos_of = [], [], []
    frames = {}
    for key in sorted(f := pfw.video_faces(teacher)):
        s, img, _, lm = f[key]
        if img not in frames:
            frames = {img: cv2.imread(img, cv2.IMREAD_GRAYSCALE)}
        feats.append((mean_ear(lm), margin(frames[img], lm)))
        state.append(s)
        videos_of.append(key.split('__')[0])
    X, state = np.array(feats), np.array(state)
    print('training video faces with teacher points: %s' %
          ', '.join('%s %d' % (s, int((state == s).sum())) for s in STATES))
    for s in STATES:
        for j, what in enumerate(('mean eye aspect ratio', 'close-up SVM margin')):
            print('  %-6s %s p5 / p25 / p50 / p75 / p95: %s' % (
                s, what, ' / '.join('%.3f' % v for v in np.percentile(X[state == s, j], [5, 25, 50, 75, 95]))))
    mu, sd, w, b = fit_logistic(X, (state != 'open').astype(np.float64))
    shut = lambda F: ((np.asarray(F) - mu) / sd) @ w + b
    measures = {'ear': (lambda F: -np.asarray(F)[:, 0]), 'shut': shut}
    cal = {}
    for name, fn in measures.items():
        cal[name] = thresholds(fn(X), state)
        agreement(name + (' (negated)' if name == 'ear' else ''), fn(X), state, *cal[name])
    held_out_agreement(X, state, videos_of)
    fn, (half, opened) = measures[TEACHER], cal[TEACHER]
    rows = []
    for name in PHOTO_SETS:
        for r in pfw.teacher_rows(data, teacher, name):
            src = pfw.image_path(data, name, r['file'])
            grey = cv2.imread(src, cv2.IMREAD_GRAYSCALE) if src and r['score'] >= 0.5 else None
            if grey is None:
                continue
            eyes = np.mean([cec.eye_crop(grey, e).mean() for e in (r['lm'][36:42], r['lm'][42:48])])
            dark = eyes < DARK_RATIO * max(1.0, float(cec.eye_crop(grey, r['lm'][27:36]).mean()))
            rows.append((name, os.path.basename(r['file']), (mean_ear(r['lm']), margin(grey, r['lm'])), dark))
    score = fn([r[2] for r in rows]) if rows else np.zeros(0)
    c = classes(score, half, opened)
    for name in PHOTO_SETS:
        k = c[[r[0] == name for r in rows]] if rows else c
        print('%s faces by the video thresholds: half open %d, between %d, open %d' % (
            name, int((k == 'half').sum()), int((k == 'between').sum()), int((k == 'open').sum())))
    checked = cec_closed()
    limits = {}
    for name in PHOTO_SETS:
        mine = np.array([r[0] == name for r in rows], bool)
        shut = np.array([r[0] == name and (name, r[1]) in checked for r in rows], bool)
        if not mine.any() or not shut.any():
            continue
        limits[name] = (float(np.percentile(score[shut], PHOTO_HALF_PCT)),
                        float(np.percentile(score[mine], PHOTO_OPEN_PCT)))
        c[mine] = classes(score[mine], *limits[name])
        dark = np.array([r[0] == name and r[3] and c[i] == 'half' for i, r in enumerate(rows)], bool)
        c[dark] = 'between'
        print('%s: %d faces with dark glasses left out of the half-open ones' % (name, int(dark.sum())))
        print('%s: %d faces checked closed, score p10 / p50 %.3f / %.3f; half open from %.3f, open under %.3f' % (
            name, int(shut.sum()), np.percentile(score[shut], 10), np.percentile(score[shut], 50), *limits[name]))
    with open(os.path.join(out, 'photo_states.tsv'), 'w') as f:
        for (name, file, _, _), v, k in zip(rows, score, c):
            f.write('%s\t%s\t%.4f\t%s\n' % (name, file, v, k))
    for name in PHOTO_SETS:
        k = c[[r[0] == name for r in rows]] if rows else c
        print('%s faces labelled by %s, the set\'s thresholds: half open %d, between %d, open %d' % (
            name, TEACHER, int((k == 'half').sum()), int((k == 'between').sum()), int((k == 'open').sum())))
    with open(os.path.join(out, 'calibration.txt'), 'w') as f:
        f.write('teacher %s\nhalf %.4f\nopen %.4f\nmean %s\nsd %s\nweights %s\nbias %.4f\n' % (
            TEACHER, half, opened, ' '.join('%.4f' % v for v in mu), ' '.join('%.4f' % v for v in sd),
            ' '.join('%.4f' % v for v in w), b))
        for name, (h, o) in sorted(limits.items()):
            f.write('%s half %.4f open %.4f\n' % (name, h, o))
    return 0


if __name__ == '__main__':
    sys.exit(main())
