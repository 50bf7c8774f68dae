#!/usr/bin/python3
"""The face videos' hand-labelled eye states (videos/eye_states.csv of the
shared data) as face lists, and the blink detector's figures on them.

Steps:
  frames  <data dir> <out dir>
      decodes every labelled frame of the seven videos (frame numbers as
      OpenCV reads them, as the labels count) to a colour PPM, finds the
      labelled faces with the OpenCV DNN face detector of <data
      dir>/models (a teacher that only says where each labelled face is:
      face 0 is the leftmost; a frame where it finds fewer faces than are
      labelled is left out) and writes
        faces.tsv   video, frame, face, state, split, image, teacher box
        crops/      each labelled face of the training videos with a
                    margin, for the landmark teacher (teacher/label_faces.mjs
                    video_faces --images crops)
  measure <out dir> <cut tool> <eval tool> [<table dir>]
      the library's face detector (QFD_*, through the cut tool: the
      upright face nearest the teacher's centre) and the blink detector
      (QSBD_*, through smileblink_eval blink; a trainer's work folder's
      closed.bin and open.bin with <table dir>) on every labelled face;
      prints, per video and for the validation and training videos, how
      many faces were found and the verdicts of each state, and the three
      shares: half called closed or undetermined, closed called closed,
      open called open.

The split is by video: VALID_VIDEOS are never trained on.
"""
import csv
import os
import subprocess
import sys

import cv2

VIDEOS = (
    'blink_phone_woman_slow_closures_512x640.mp4',
    'blink_man_brick_wall_360x640.mp4',
    'webcam_man_dim_room_looking_down_640x360.mp4',
    'webcam_man_glasses_dim_640x480.mp4',
    'webcam_woman_glasses_low_angle_640x480.mp4',
    'selfie_two_women_car_squint_480x480.mp4',
    'talking_woman_white_wall_640x360.mp4',
)
# Held out whole: one with glasses (lowered lids looking down) and one dim
# room with a long closure and looking down.
VALID_VIDEOS = ('webcam_woman_glasses_low_angle_640x480.mp4',
                'webcam_man_dim_room_looking_down_640x360.mp4')
STATES = ('open', 'half', 'closed')
# Label codes of the face lists (smileblink_eval: 1 open, 0 closed, 2 half).
CODE = {'open': 1, 'closed': 0, 'half': 2}
CROP_MARGIN = 0.6   # each side, in face sides, of the teacher's crops


def split_of(video):
    return 'valid' if video in VALID_VIDEOS else 'train'


def read_labels(data):
    labels = {}
    with open(os.path.join(data, 'videos', 'eye_states.csv')) as f:
        for r in csv.DictReader(f):
            labels.setdefault(r['video'], {}).setdefault(int(r['frame']), {})[int(r['face'])] = r['state']
    return labels


def dnn(data):
    m = os.path.join(data, 'models')
    return cv2.dnn.readNetFromTensorflow(os.path.join(m, 'opencv_face_detector_uint8.pb'),
                                         os.path.join(m, 'opencv_face_detector.pbtxt'))


def teacher_faces(net, bgr):
    """Face boxes (x0, y0, x1, y1) the DNN finds, left to right; faces much
    smaller than the largest are dropped."""
    h, w = bgr.shape[:2]
    net.setInput(cv2.dnn.blobFromImage(bgr, 1.0, (300, 300), (104, 177, 123), False, False))
    boxes = []
    for d in net.forward()[0, 0]:
        if d[2] >= 0.5:
            boxes.append((max(0.0, d[3] * w), max(0.0, d[4] * h), min(w, d[5] * w), min(h, d[6] * h)))
    if not boxes:
        return []
    big = max(b[2] - b[0] for b in boxes)
    boxes = [b for b in boxes if b[2] - b[0] >= 0.4 * big]
    # Overlapping answers of one face: keep the first (highest score).
    kept = []
    for b in boxes:
        if all(min(b[2], k[2]) - max(b[0], k[0]) <= 0.5 * (b[2] - b[0]) or
               min(b[3], k[3]) - max(b[1], k[1]) <= 0.5 * (b[3] - b[1]) for k in kept):
            kept.append(b)
    return sorted(kept, key=lambda b: b[0] + b[2])


def frames_step(data, out):
    labels = read_labels(data)
    net = dnn(data)
    os.makedirs(os.path.join(out, 'crops'), exist_ok=True)
    rows, missed = [], 0
    for video in VIDEOS:
        want = labels.get(video, {})
        stem = video[:-4]
        d = os.path.join(out, 'frames', stem)
        os.makedirs(d, exist_ok=True)
        cap = cv2.VideoCapture(os.path.join(data, 'videos', video))
        n = 0
        while want:
            ok, bgr = cap.read()
            if not ok:
                break
            if n in want:
                boxes = teacher_faces(net, bgr)
                faces = want[n]
                if len(boxes) <= max(faces):
                    missed += len(faces)
                else:
                    img = os.path.join(d, 'f%04d.ppm' % n)
                    cv2.imwrite(img, bgr)
                    for face, state in sorted(faces.items()):
                        x0, y0, x1, y1 = boxes[face]
                        rows.append((video, n, face, state, split_of(video), img, x0, y0, x1 - x0, y1 - y0))
                        if split_of(video) != 'train':
                            continue
                        side = max(x1 - x0, y1 - y0)
                        m = CROP_MARGIN * side
                        cx0, cy0 = int(max(0, x0 - m)), int(max(0, y0 - m))
                        crop = bgr[cy0:int(min(bgr.shape[0], y1 + m)), cx0:int(min(bgr.shape[1], x1 + m))]
                        cv2.imwrite(os.path.join(out, 'crops', '%s__%04d__%d__%d_%d.ppm' %
                                                 (stem, n, face, cx0, cy0)), crop)
            n += 1
    with open(os.path.join(out, 'faces.tsv'), 'w') as f:
        f.write('video\tframe\tface\tstate\tsplit\timage\tx\ty\tw\th\n')
        for r in rows:
            f.write('%s\t%d\t%d\t%s\t%s\t%s\t%.1f\t%.1f\t%.1f\t%.1f\n' % r)
    print('%d labelled faces written, %d left out (the teacher found too few faces)' % (len(rows), missed))


def read_faces(out):
    with open(os.path.join(out, 'faces.tsv')) as f:
        return list(csv.DictReader(f, delimiter='\t'))


def figures(counts):
    """counts[state] = [closed, open, undetermined, not found]."""
    h, c, o = counts['half'], counts['closed'], counts['open']
    share = lambda num, den: '%.1f %% (%d of %d)' % (100.0 * num / den, num, den) if den else '-'
    return ('half called closed or undetermined %s; closed called closed %s; open called open %s' %
            (share(h[0] + h[2], sum(h[:3])), share(c[0], sum(c[:3])), share(o[1], sum(o[:3]))))


def measure_step(out, cut, evaluate, tables=None):
    faces = read_faces(out)
    work = os.path.join(out, 'measure')
    os.makedirs(work, exist_ok=True)
    inlist = os.path.join(work, 'in.txt')
    with open(inlist, 'w') as f:
        for i, r in enumerate(faces):
            cx = float(r['x']) + float(r['w']) / 2
            cy = float(r['y']) + float(r['h']) / 2
            f.write('%s %d %.1f %.1f\n' % (r['image'], i, cx, cy))
    subprocess.check_call([cut, inlist, work], stdout=subprocess.DEVNULL)
    lines = []
    for line in open(os.path.join(work, 'faces.txt')):
        p = line.split()
        i = int(p[5])
        lines.append((i, ' '.join(p[:5] + [str(CODE[faces[i]['state']])])))
    lst = os.path.join(work, 'list.txt')
    with open(lst, 'w') as f:
        f.write('\n'.join(l for _, l in lines) + '\n')
    env = dict(os.environ)
    if tables:
        env['SMILEBLINK_TABLE_DIR'] = tables
    res = subprocess.run([evaluate, 'blink', lst], env=env, check=True, capture_output=True, text=True).stdout
    verdict = {}
    order = [i for i, _ in lines]
    k = 0
    for line in res.splitlines():
        p = line.split()
        if len(p) >= 3 and p[0].endswith('.ppm') and k < len(order):
            verdict[order[k]] = int(p[2])
            k += 1
    with open(os.path.join(work, 'verdicts.tsv'), 'w') as f:
        f.write('video\tframe\tface\tstate\tverdict\n')
        for i, r in enumerate(faces):
            f.write('%s\t%s\t%s\t%s\t%s\n' % (r['video'], r['frame'], r['face'], r['state'],
                                             verdict.get(i, 'none')))
    col = {0: 0, 1: 1, -1: 2}
    per = {}
    for i, r in enumerate(faces):
        for key in (r['video'], r['split']):
            c = per.setdefault(key, {s: [0, 0, 0, 0] for s in STATES})
            c[r['state']][col.get(verdict.get(i), 3)] += 1
    print('state: closed / open / undetermined / face not found')
    for key in VIDEOS + ('valid', 'train'):
        if key not in per:
            continue
        c = per[key]
        print('%s%s' % ('' if key in VIDEOS else '== ', key))
        for s in STATES:
            if sum(c[s]):
                print('  %-6s %d / %d / %d / %d' % ((s,) + tuple(c[s])))
        print('  ' + figures(c))


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == 'frames':
        frames_step(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 5 and sys.argv[1] == 'measure':
        measure_step(*sys.argv[2:6])
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main())
