#!/usr/bin/env python3
"""Test-side oracle for the sharpness measure.

Reads real photos, blurs each with OpenCV's GaussianBlur at the given
sigmas, and writes every result as raw 8-bit grey (width x height bytes)
into the output folder. Prints one line per image:
    <file> <width> <height> <sigma> <variance of the Laplacian> <cell measure>
where the cell measure is an independent numpy computation of the
centred-box mean cell difference.
"""
import sys

import cv2
import numpy as np


def centred_box(w, h):
    f32 = np.float32
    if w > h:
        box_h = int(f32(h) * f32(0.8))
        box_w = w - (h - box_h)
    else:
        box_w = int(f32(w) * f32(0.8))
        box_h = h - (w - box_w)
    box_w &= ~3
    box_h &= ~3
    left = ((w - box_w) // 2) & ~3
    top = ((h - box_h) // 2) & ~3
    right = min(left + box_w, w) & ~3
    bottom = min(top + box_h, h) & ~3
    return left, top, right, bottom


def cell_measure(img):
    h, w = img.shape
    left, top, right, bottom = centred_box(w, h)
    a = img.astype(np.int32)
    s = (a[top:bottom:4, left:right:4] + a[top:bottom:4, left + 2:right:4] +
         a[top + 2:bottom:4, left:right:4] + a[top + 2:bottom:4, left + 2:right:4] + 2) >> 2
    qh, qw = s.shape
    d = np.abs(s[1:, 1:] - s[1:, :-1]).sum() + np.abs(s[1:, 1:] - s[:-1, 1:]).sum()
    return (np.float32(d) / np.float32(qw)) / np.float32(qh)


def main():
    out_dir = sys.argv[1]
    sigmas = [float(s) for s in sys.argv[2].split(",")]
    for path in sys.argv[3:]:
        grey = cv2.imread(path, cv2.IMREAD_GRAYSCALE)
        if grey is None:
            print("cannot read", path, file=sys.stderr)
            return 1
        h, w = grey.shape
        stem = path.rsplit("/", 1)[-1].rsplit(".", 1)[0]
        for sigma in sigmas:
            img = grey if sigma == 0 else cv2.GaussianBlur(grey, (0, 0), sigma)
            name = "%s/%s_s%.2f.grey" % (out_dir, stem, sigma)
            img.tofile(name)
            lap = cv2.Laplacian(img, cv2.CV_64F).var()
            print(name, w, h, sigma, repr(float(lap)), repr(float(cell_measure(img))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
