#!/usr/bin/python3
"""Cuts labelled bursts of real photos out of the shared data set.

Every burst is described by one file in tools/bursts/labels/: where each
photo comes from (a frame of the talking-head clip, or a hand-held street
frame with a face placed into the scene), which blur the camera suffered,
and what a person sees in it (eyes open, half open or closed; sharp or
blurred), with the set of photos acceptable as the burst's best shot.

For each burst the generator writes, into <out>/<burst name>/, the photos
as the application receives them from the camera: a baseline JPEG of the
full frame with an APP1 EXIF block holding a JPEG thumbnail and an APP4
segment holding the "zqbd" blur record, 16 bytes {width, height, pixel
format 0x802, sharpness} measured on the full NV21 frame as the camera
does, with the same measure the library's scorer uses. The labels file is
copied beside the photos.

Usage: make_real_bursts.py <out dir> [--data <shared data dir>] [--only <burst>...]
Exits 0 without writing a burst when the data set is missing (the test
that runs the bursts then skips); prints one line per burst written.
"""

import argparse
import os
import struct
import sys

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
# The numpy twin of the scorer's sharpness measure, shared with its oracle test.
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'scorer'))
from blur_oracle import cell_measure  # noqa: E402

CLIP = 'bursts/talking_head_640x360.mp4'
STREET = 'bursts/street_frames_320x240'
LFW = 'faces/lfw'
# The face videos (video:<file name without .mp4>:<frame>, frames numbered as
# OpenCV reads them) and their eye labels: a video photo's eyes column must
# agree with the label of its face 0 there.
VIDEOS = 'videos'
VIDEO_LABELS = 'videos/eye_states.csv'

# Centre and side (pixels) of the speaker's face in the clip frames that
# the composite bursts cut the face from, found once with the data set's
# face detector (models/opencv_face_detector_uint8.pb).
CLIP_FACES = {
    82: (177, 104, 105), 83: (183, 108, 107), 84: (183, 108, 107), 85: (188, 113, 106),
    86: (193, 114, 109), 87: (196, 114, 109), 88: (201, 114, 112), 89: (201, 114, 112),
    90: (202, 112, 110), 91: (206, 110, 109), 140: (209, 90, 112), 141: (208, 81, 110),
    142: (211, 70, 106), 143: (216, 67, 116), 144: (216, 67, 115), 145: (220, 65, 116),
    146: (225, 66, 114), 147: (233, 68, 111), 148: (244, 73, 113), 149: (244, 73, 114),
    150: (253, 80, 118), 151: (261, 84, 112), 152: (267, 89, 114), 153: (277, 95, 125),
    154: (278, 96, 125), 155: (282, 93, 119), 172: (249, 110, 114), 173: (247, 113, 115),
    174: (248, 113, 115), 175: (247, 117, 115), 176: (246, 114, 118), 177: (244, 108, 115),
    178: (243, 98, 117), 179: (243, 98, 117), 180: (244, 89, 116), 181: (246, 78, 118),
    182: (246, 73, 114), 183: (248, 69, 113), 184: (248, 70, 113), 185: (250, 71, 114),
}

EYES = ('open', 'half', 'closed')
FOCUS = ('sharp', 'blurred')


class Burst:
    def __init__(self, name):
        self.name = name
        self.thumbnail = None
        self.place = None  # (x, y, width) of the face in the first photo
        self.photos = []   # (background, face, eyes, focus, blur)
        self.acceptable = None


def fail(msg):
    sys.stderr.write('make_real_bursts: %s\n' % msg)
    sys.exit(1)


def read_labels(path):
    b = Burst(os.path.splitext(os.path.basename(path))[0])
    for n, raw in enumerate(open(path), 1):
        line = raw.split('#', 1)[0].split()
        if not line:
            continue
        where = '%s:%d' % (path, n)
        key = line[0]
        if key == 'thumbnail' and len(line) == 3:
            b.thumbnail = (int(line[1]), int(line[2]))
        elif key == 'place' and len(line) == 4:
            b.place = tuple(int(v) for v in line[1:])
        elif key == 'acceptable':
            b.acceptable = [int(v) for v in line[1:]]
        elif key.isdigit() and len(line) == 6:
            if int(key) != len(b.photos):
                fail('%s: photo %s out of order' % (where, key))
            bg, face, eyes, focus, blur = line[1:]
            if eyes not in EYES or focus not in FOCUS:
                fail('%s: eyes must be one of %s, focus one of %s' % (where, EYES, FOCUS))
            if focus == 'sharp' and blur != '-':
                fail('%s: a sharp photo with blur %s' % (where, blur))
            b.photos.append((bg, face, eyes, focus, blur))
        else:
            fail('%s: cannot read "%s"' % (where, raw.strip()))
    if b.thumbnail is None or b.acceptable is None or not 5 <= len(b.photos) <= 12:
        fail('%s: needs a thumbnail line, an acceptable line and 5 to 12 photos' % path)
    # The acceptable set is every photo with open eyes and no blur.
    want = [i for i, p in enumerate(b.photos) if p[2] == 'open' and p[3] == 'sharp']
    if sorted(b.acceptable) != want:
        fail('%s: acceptable %s, but the open and sharp photos are %s' % (path, b.acceptable, want))
    return b


class Sources:
    """Frames of the clip and the street sequence, read once."""

    def __init__(self, data):
        self.data = data
        self.clip = None
        self.street = None
        self.street_motion = {}
        self.video = {}
        self.video_wanted = {}  # name -> frame numbers the bursts use
        self.video_labels = None

    def clip_frame(self, n):
        if self.clip is None:
            cap = cv2.VideoCapture(os.path.join(self.data, CLIP))
            self.clip = []
            while True:
                ok, frame = cap.read()
                if not ok:
                    break
                self.clip.append(frame)
        if not 0 <= n < len(self.clip):
            fail('the clip has no frame %d' % n)
        return self.clip[n]

    def video_frame(self, name, n):
        """Frame n of a video; the frames of every burst are read in one pass
        (want_video names them), and only those are kept."""
        if name not in self.video:
            path = os.path.join(self.data, VIDEOS, name + '.mp4')
            if not os.path.exists(path):
                fail('no video %s' % name)
            wanted = self.video_wanted.get(name, set()) | {n}
            cap = cv2.VideoCapture(path)
            self.video[name] = {}
            k = 0
            while k <= max(wanted):
                ok, frame = cap.read()
                if not ok:
                    break
                if k in wanted:
                    self.video[name][k] = frame
                k += 1
        if n not in self.video[name]:
            fail('the video %s has no frame %d' % (name, n))
        return self.video[name][n]

    def want_video(self, burst):
        for bg, _face, _eyes, _focus, _blur in burst.photos:
            kind, arg = parse_source(bg)
            if kind == 'video':
                name, _, n = arg.rpartition(':')
                self.video_wanted.setdefault(name, set()).add(int(n))

    def video_eyes(self, name, n):
        """The labelled eye state of face 0 in frame n of a video (None: not labelled)."""
        if self.video_labels is None:
            self.video_labels = {}
            with open(os.path.join(self.data, VIDEO_LABELS)) as f:
                for line in f.read().split('\n')[1:]:
                    p = line.split(',')
                    if len(p) == 4 and p[2] == '0':
                        self.video_labels[(p[0][:-4], int(p[1]))] = p[3]
        return self.video_labels.get((name, n))

    def street_names(self):
        if self.street is None:
            d = os.path.join(self.data, STREET)
            self.street = sorted(f for f in os.listdir(d) if f.endswith('.jpg'))
        return self.street

    def street_frame(self, n):
        name = 'frame_%06d.jpg' % n
        if name not in self.street_names():
            fail('the street sequence has no %s' % name)
        return cv2.imread(os.path.join(self.data, STREET, name))

    def motion(self, a, b):
        """Homography taking street frame a's pixels to frame b's (a < b), chained frame by frame."""
        h = np.eye(3)
        for n in range(a, b):
            if n not in self.street_motion:
                self.street_motion[n] = step_motion(self.street_frame(n), self.street_frame(n + 1))
            h = self.street_motion[n] @ h
        return h


def step_motion(f0, f1):
    g0 = cv2.cvtColor(f0, cv2.COLOR_BGR2GRAY)
    g1 = cv2.cvtColor(f1, cv2.COLOR_BGR2GRAY)
    p0 = cv2.goodFeaturesToTrack(g0, 400, 0.01, 7)
    p1, st, _ = cv2.calcOpticalFlowPyrLK(g0, g1, p0, None, winSize=(21, 21), maxLevel=3)
    ok = st.ravel() == 1
    h, _ = cv2.findHomography(p0[ok], p1[ok], cv2.RANSAC, 1.5)
    if h is None:
        fail('no camera motion found between two street frames')
    return h


def parse_source(text):
    kind, _, arg = text.partition(':')
    if kind not in ('clip', 'street', 'lfw', 'video') or not arg:
        fail('cannot read source "%s"' % text)
    if kind == 'video' and (':' not in arg or not arg.rpartition(':')[2].isdigit()):
        fail('cannot read source "%s": video:<name>:<frame>' % text)
    return kind, arg


def face_patch(src, text):
    """A square colour face cut-out and its soft elliptic mask (float 0..1)."""
    kind, arg = parse_source(text)
    if kind == 'clip':
        n = int(arg)
        if n not in CLIP_FACES:
            fail('no face position for clip frame %d' % n)
        cx, cy, side = CLIP_FACES[n]
        half = int(side * 0.65)
        frame = cv2.copyMakeBorder(src.clip_frame(n), half, half, half, half, cv2.BORDER_REPLICATE)
        patch = frame[cy:cy + 2 * half, cx:cx + 2 * half]
        axes = (0.80, 0.92)
    elif kind == 'lfw':
        grey = cv2.imread(os.path.join(src.data, LFW, arg), cv2.IMREAD_GRAYSCALE)
        if grey is None:
            fail('no LFW photo %s' % arg)
        patch = skin_tint(grey[45:205, 45:205])
        axes = (0.72, 0.92)
    else:
        fail('a street frame is not a face: %s' % text)
    size = patch.shape[0]
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float32)
    c = (size - 1) / 2.0
    r = ((xx - c) / (c * axes[0])) ** 2 + ((yy - c) / (c * axes[1])) ** 2
    mask = np.clip((1.0 - r) / 0.25, 0.0, 1.0)
    return patch, mask


def skin_tint(grey):
    """Colours a grey face with a constant skin chroma, so that it reads as skin."""
    ycrcb = np.dstack([grey, np.full_like(grey, 150), np.full_like(grey, 110)])
    return cv2.cvtColor(ycrcb, cv2.COLOR_YCrCb2BGR)


def composite(src, burst, bg_text, face_text, first_bg):
    kind, arg = parse_source(bg_text)
    if kind in ('clip', 'video'):
        if kind == 'clip':
            frame = src.clip_frame(int(arg)).copy()
        else:
            name, _, n = arg.rpartition(':')
            frame = src.video_frame(name, int(n)).copy()
        if face_text != '-':
            fail('%s: faces go into street frames only' % burst.name)
        return frame
    if kind != 'street':
        fail('%s: background %s' % (burst.name, bg_text))
    n = int(arg)
    frame = src.street_frame(n).copy()
    if face_text == '-':
        return frame
    if burst.place is None:
        fail('%s: a face without a place line' % burst.name)
    patch, mask = face_patch(src, face_text)
    x, y, w = burst.place
    s = w / float(patch.shape[1])
    # The face stands in the scene: it follows the camera's motion from the
    # burst's first background frame to this one.
    h = src.motion(first_bg, n) @ np.array([[s, 0, x], [0, s, y], [0, 0, 1]])
    size = (frame.shape[1], frame.shape[0])
    face = cv2.warpPerspective(patch, h, size, flags=cv2.INTER_LINEAR)
    alpha = cv2.warpPerspective(mask, h, size, flags=cv2.INTER_LINEAR)[:, :, None]
    return (frame * (1.0 - alpha) + face * alpha + 0.5).astype(np.uint8)


def apply_blur(frame, text):
    """motion:<length>:<degrees> smears along a line; defocus:<radius> through a disc."""
    if text == '-':
        return frame
    kind, _, arg = text.partition(':')
    if kind == 'motion':
        length, degrees = (float(v) for v in arg.split(':'))
        k = int(np.ceil(length)) | 1
        kernel = np.zeros((k, k), np.float32)
        c = k // 2
        kernel[c, :] = 1.0
        rot = cv2.getRotationMatrix2D((c, c), degrees, 1.0)
        kernel = cv2.warpAffine(kernel, rot, (k, k))
    elif kind == 'defocus':
        r = float(arg)
        k = int(np.ceil(r)) * 2 + 1
        yy, xx = np.mgrid[0:k, 0:k] - k // 2
        kernel = (xx * xx + yy * yy <= r * r + 0.5).astype(np.float32)
    else:
        fail('cannot read blur "%s"' % text)
    kernel /= kernel.sum()
    return cv2.filter2D(frame, -1, kernel, borderType=cv2.BORDER_REFLECT)


def nv21_luma(bgr):
    """The luma plane of the BT.601 limited-range NV21 frame a camera would hand over."""
    y = cv2.cvtColor(bgr, cv2.COLOR_BGR2YUV)[:, :, 0].astype(np.float32)
    return np.clip(np.round(y * (219.0 / 255.0) + 16.0), 0, 255).astype(np.uint8)


def sharpness(y):
    """The camera's sharpness figure: the cell measure times 10000, rounded as the scorer rounds."""
    # One rounding to f32 of s * 10000 + 0.5, then truncation (a fused multiply-add).
    return int(np.float32(float(cell_measure(y)) * 10000.0 + 0.5))


def blur_record(bgr):
    h, w = bgr.shape[:2]
    return struct.pack('<IIIi', w, h, 0x802, sharpness(nv21_luma(bgr)))


def tiff_entries(entries, base, next_ifd):
    """One little-endian IFD at offset base: entries (tag, type, count, value bytes)."""
    out = struct.pack('<H', len(entries))
    extra = b''
    extra_at = base + 2 + 12 * len(entries) + 4
    for tag, typ, count, value in sorted(entries):
        if len(value) <= 4:
            out += struct.pack('<HHI', tag, typ, count) + value.ljust(4, b'\0')
        else:
            out += struct.pack('<HHII', tag, typ, count, extra_at + len(extra))
            extra += value + (b'\0' if len(value) & 1 else b'')
    return out + struct.pack('<I', next_ifd) + extra


def exif_app1(thumbnail, orientation=1):
    """An APP1 EXIF segment: IFD0 (maker, model, orientation) and IFD1 with the JPEG thumbnail."""
    def ascii_(s):
        return (2, len(s) + 1, s.encode() + b'\0')
    resolution = [(0x011a, 5, 1, struct.pack('<II', 72, 1)), (0x011b, 5, 1, struct.pack('<II', 72, 1)),
                  (0x0128, 3, 1, struct.pack('<H', 2))]
    ifd0 = [(0x010f,) + ascii_('Kelvora'), (0x0110,) + ascii_('optasnap real bursts'),
            (0x0112, 3, 1, struct.pack('<H', orientation)), (0x0213, 3, 1, struct.pack('<H', 1))] + resolution
    ifd0_bytes = tiff_entries(ifd0, 8, 0)
    ifd1_at = 8 + len(ifd0_bytes)
    ifd1 = [(0x0103, 3, 1, struct.pack('<H', 6)), (0x0201, 4, 1, b'\0\0\0\0'),
            (0x0202, 4, 1, b'\0\0\0\0')] + resolution
    ifd1_len = len(tiff_entries(ifd1, ifd1_at, 0))
    thumb_at = ifd1_at + ifd1_len
    ifd1[1:3] = [(0x0201, 4, 1, struct.pack('<I', thumb_at)), (0x0202, 4, 1, struct.pack('<I', len(thumbnail)))]
    ifd0_bytes = tiff_entries(ifd0, 8, ifd1_at)
    tiff = b'II*\0' + struct.pack('<I', 8) + ifd0_bytes + tiff_entries(ifd1, ifd1_at, 0) + thumbnail
    payload = b'Exif\0\0' + tiff
    if len(payload) + 2 > 0xffff:
        fail('thumbnail of %d bytes does not fit an APP1 segment' % len(thumbnail))
    return b'\xff\xe1' + struct.pack('>H', len(payload) + 2) + payload


def blur_app4(record):
    payload = b'zqbd' + struct.pack('>H', len(record)) + record
    return b'\xff\xe4' + struct.pack('>H', len(payload) + 2) + payload


def encode_jpeg(bgr, quality):
    ok, data = cv2.imencode('.jpg', bgr, [cv2.IMWRITE_JPEG_QUALITY, quality,
                                          cv2.IMWRITE_JPEG_OPTIMIZE, 0, cv2.IMWRITE_JPEG_PROGRESSIVE, 0])
    if not ok:
        fail('JPEG encoding failed')
    return data.tobytes()


def camera_jpeg(bgr, thumb_size):
    """The photo as the camera stores it: SOI, EXIF with thumbnail, the blur block, the image."""
    main = encode_jpeg(bgr, 90)
    thumb = encode_jpeg(cv2.resize(bgr, thumb_size, interpolation=cv2.INTER_AREA), 85)
    # Drop the encoder's JFIF APP0: the EXIF segment comes first, as in camera files.
    pos = 2
    while main[pos] == 0xff and main[pos + 1] == 0xe0:
        pos += 2 + struct.unpack('>H', main[pos + 2:pos + 4])[0]
    return b'\xff\xd8' + exif_app1(thumb) + blur_app4(blur_record(bgr)) + main[pos:]


def write_burst(src, burst, out_dir, labels_path):
    d = os.path.join(out_dir, burst.name)
    os.makedirs(d, exist_ok=True)
    for f in os.listdir(d):
        if f.endswith('.jpg'):
            os.remove(os.path.join(d, f))
    first_bg = None
    for i, (bg, face, eyes, _focus, blur) in enumerate(burst.photos):
        kind, arg = parse_source(bg)
        if kind == 'street' and first_bg is None:
            first_bg = int(arg)
        if kind == 'video':
            name, _, n = arg.rpartition(':')
            if src.video_eyes(name, int(n)) != eyes:
                fail('%s: photo %d shows eyes %s, the video\'s label says %s' %
                     (burst.name, i, eyes, src.video_eyes(name, int(n))))
        frame = apply_blur(composite(src, burst, bg, face, first_bg), blur)
        with open(os.path.join(d, 'photo_%02d.jpg' % i), 'wb') as f:
            f.write(camera_jpeg(frame, burst.thumbnail))
    with open(labels_path) as f, open(os.path.join(d, 'labels'), 'w') as g:
        g.write(f.read())


def uses_video(burst):
    return any(parse_source(p[0])[0] == 'video' for p in burst.photos)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('out')
    ap.add_argument('--data', default=os.path.join(HERE, '..', '..', '..', 'shared', 'data'))
    ap.add_argument('--only', nargs='*', default=None)
    args = ap.parse_args()
    label_dir = os.path.join(HERE, 'labels')
    paths = sorted(os.path.join(label_dir, f) for f in os.listdir(label_dir) if f.endswith('.txt'))
    bursts = [(read_labels(p), p) for p in paths]
    if args.only:
        bursts = [(b, p) for b, p in bursts if b.name in args.only]
    needed = [CLIP, STREET, LFW]
    missing = [n for n in needed if not os.path.exists(os.path.join(args.data, n))]
    if missing:
        print('shared data not present under %s (%s): no bursts written' % (args.data, ', '.join(missing)))
        return 0
    os.makedirs(args.out, exist_ok=True)
    src = Sources(args.data)
    if not os.path.exists(os.path.join(args.data, VIDEO_LABELS)):
        skipped = [b.name for b, _ in bursts if uses_video(b)]
        if skipped:
            print('no face videos under %s: %s not written' % (args.data, ', '.join(skipped)))
        bursts = [(b, p) for b, p in bursts if not uses_video(b)]
    for b, _ in bursts:
        src.want_video(b)
    for b, p in bursts:
        write_burst(src, b, args.out, p)
        print('%s: %d photos, acceptable %s' % (b.name, len(b.photos), b.acceptable))
    return 0


if __name__ == '__main__':
    sys.exit(main())
