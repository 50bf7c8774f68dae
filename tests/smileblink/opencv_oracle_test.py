#!/usr/bin/env python3
"""Checks the detectors' integrals and rotated face crops against OpenCV.

Runs smileblink_oracle_dump on a real face picture and compares:
- the plain 16-bit integral with cv2.integral modulo 2^16, the halved one
  with (cv2.integral >> 1) modulo 2^16, the squares with cv2.integral2;
- every 30-degree crop with cv2.warpAffine (bilinear, inverse map built
  from the returned Q15 coefficients, white outside) within 2 grey levels,
  and the coefficients with the angle's own rotation matrix.
Usage: opencv_oracle_test.py <dump program> <picture> [emulator...]
"""
import math
import os
import subprocess
import sys
import tempfile

try:
    import cv2
    import numpy as np
except ImportError:
    print("OpenCV for Python is missing: skipped")
    sys.exit(77)

ANGLES = {5: 30, 6: 60, 7: 120, 8: 150, 9: 210, 10: 240, 11: 300, 12: 330}


def main():
    dump, picture = sys.argv[1], sys.argv[2]
    emulator = sys.argv[3:]
    if not os.path.exists(picture):
        print("shared data not present: " + picture + ": skipped")
        return 77
    grey = cv2.imread(picture, cv2.IMREAD_GRAYSCALE)
    with tempfile.TemporaryDirectory() as tmp:
        pgm = os.path.join(tmp, "in.pgm")
        out = os.path.join(tmp, "out.bin")
        cv2.imwrite(pgm, grey)
        subprocess.run(emulator + [dump, pgm, out], check=True)
        data = open(out, "rb").read()

    pos = 0

    def take(fmt, count=1):
        nonlocal pos
        size = np.dtype("<" + fmt).itemsize * count
        values = np.frombuffer(data, dtype=np.dtype("<" + fmt), count=count, offset=pos)
        pos += size
        return values

    failures = 0
    (patches,) = take("i4")
    for _ in range(patches):
        w, h = take("i4", 2)
        px = take("u1", w * h).reshape(h, w)
        plain = take("u2", (w + 1) * (h + 1)).reshape(h + 1, w + 1)
        half = take("u2", (w + 1) * (h + 1)).reshape(h + 1, w + 1)
        sq = take("i4", (w + 1) * (h + 1)).reshape(h + 1, w + 1)
        s, q = cv2.integral2(px, sdepth=cv2.CV_64F, sqdepth=cv2.CV_64F)
        s = s.astype(np.int64)
        q = q.astype(np.int64)
        if not np.array_equal(plain.astype(np.int64), s % 65536):
            print("plain integral differs for %dx%d" % (w, h)); failures += 1
        if not np.array_equal(half.astype(np.int64), (s >> 1) % 65536):
            print("halved integral differs for %dx%d" % (w, h)); failures += 1
        if not np.array_equal(sq.astype(np.int64) % 2**32, q % 2**32):
            print("squares integral differs for %dx%d" % (w, h)); failures += 1
    print("integrals: %d patches compared" % patches)

    W, H, crops = take("i4", 3)
    worst = 0
    compared = 0
    for _ in range(crops):
        code, mirror, x0, y0, w, cx, cy, dw, dh, c0, c1, c2, c3, result = [int(v) for v in take("i4", 14)]
        patch = take("u1", dw * dh).reshape(dh, dw)
        if result != 0:
            print("code %d: result %d" % (code, result)); failures += 1
            continue
        # The coefficients against the angle's rotation, about the centre.
        a = math.radians(ANGLES[code])
        scale = w / dw
        want = (scale * math.cos(a) * 32768, scale * math.sin(a) * 32768,
                32768 * (cx + (x0 - cx) * math.cos(a) + (y0 - cy) * math.sin(a)),
                32768 * (cy - (x0 - cx) * math.sin(a) + (y0 - cy) * math.cos(a)))
        slack = (2, 2, 2 + abs(x0 - cx) + abs(y0 - cy), 2 + abs(x0 - cx) + abs(y0 - cy))
        for got, exp, tol in zip((c0, c1, c2, c3), want, slack):
            if abs(got - exp) > tol:
                print("code %d: coefficient %d, expected %.1f" % (code, got, exp)); failures += 1
        m = np.array([[c0, c1, c2], [-c1, c0, c3]], dtype=np.float64) / 32768.0
        ref = cv2.warpAffine(grey, m, (dw, dh), flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                             borderMode=cv2.BORDER_CONSTANT, borderValue=255)
        cols = np.arange(dw)[None, :]
        rows = np.arange(dh)[:, None]
        X = c2 + cols * c0 + rows * c1
        Y = c3 - cols * c1 + rows * c0
        inside = (X >= 0) & (Y >= 0) & ((X >> 15) <= W - 2) & ((Y >> 15) <= H - 2)
        if mirror:
            # Each row's valid interval is reversed in place.
            unm = patch.copy()
            for r in range(dh):
                idx = np.nonzero(inside[r])[0]
                if idx.size:
                    unm[r, idx] = patch[r, idx[::-1]]
            patch = unm
        if np.any(patch[~inside] != 255):
            print("code %d: pixels outside the image are not white" % code); failures += 1
        if inside.any():
            diff = np.abs(patch.astype(int) - ref.astype(int))[inside]
            worst = max(worst, int(diff.max()))
            compared += int(inside.sum())
            if diff.max() > 2:
                print("code %d mirror %d: differs from cv2.warpAffine by %d" % (code, mirror, diff.max()))
                failures += 1
    print("rotations: %d crops, %d pixels compared, worst difference %d" % (crops, compared, worst))
    print("%d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
