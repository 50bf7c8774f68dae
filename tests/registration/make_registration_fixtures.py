#!/usr/bin/python3
"""Writes the OpenCV oracle values that the registration tests compare
with, from frames of the street sequence decoded to grey by djpeg (the
same decode the tests read):

  sobel_mineig_100.txt  x y sobel_x sobel_y min_eigenvalue at sampled
                        interior pixels of frame 100 (cv2.Sobel ksize 3,
                        cv2.cornerMinEigenVal block 3, ksize 3)
  lk_<a>_<b>.txt        x y x2 y2 status of cv2.calcOpticalFlowPyrLK
                        (21x21 window, 3 levels) from frame a to frame b,
                        starting at cv2.goodFeaturesToTrack corners of a

Usage: make_registration_fixtures.py <data dir> <output dir>
"""
import os
import subprocess
import sys

import cv2
import numpy as np

PAIRS = [(100, 101), (130, 131), (160, 162), (200, 203)]


def grey(data, n):
    path = os.path.join(data, "bursts/street_frames_320x240/frame_%06d.jpg" % n)
    pgm = subprocess.run(["djpeg", "-grayscale", "-pnm", path], check=True, capture_output=True).stdout
    return cv2.imdecode(np.frombuffer(pgm, np.uint8), cv2.IMREAD_GRAYSCALE)


def main():
    data, out = sys.argv[1], sys.argv[2]
    img = grey(data, 100)
    h, w = img.shape
    sx = cv2.Sobel(img, cv2.CV_32F, 1, 0, ksize=3)
    sy = cv2.Sobel(img, cv2.CV_32F, 0, 1, ksize=3)
    eig = cv2.cornerMinEigenVal(img, 3, ksize=3)
    rng = np.random.default_rng(100)
    # Half at random, half at the strongest responses (where corners are).
    strong = np.argsort(eig[3:h - 3, 3:w - 3], axis=None)[::-1][:4000:40]
    with open(os.path.join(out, "sobel_mineig_100.txt"), "w") as f:
        picks = [(int(rng.integers(3, w - 3)), int(rng.integers(3, h - 3))) for _ in range(100)]
        picks += [(int(i % (w - 6)) + 3, int(i // (w - 6)) + 3) for i in strong]
        for x, y in picks:
            f.write("%d %d %d %d %.6g\n" % (x, y, int(sx[y, x]), int(sy[y, x]), eig[y, x]))
    for a, b in PAIRS:
        ia, ib = grey(data, a), grey(data, b)
        pts = cv2.goodFeaturesToTrack(ia, 80, 0.01, 10, blockSize=3)
        nxt, st, _ = cv2.calcOpticalFlowPyrLK(
            ia, ib, pts, None, winSize=(21, 21), maxLevel=2,
            criteria=(cv2.TERM_CRITERIA_EPS | cv2.TERM_CRITERIA_COUNT, 30, 0.01))
        with open(os.path.join(out, "lk_%d_%d.txt" % (a, b)), "w") as f:
            for p, q, s in zip(pts.reshape(-1, 2), nxt.reshape(-1, 2), st.reshape(-1)):
                f.write("%.2f %.2f %.3f %.3f %d\n" % (p[0], p[1], q[0], q[1], s))


if __name__ == "__main__":
    main()
