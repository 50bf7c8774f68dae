#!/usr/bin/env python3
"""Test-side OpenCV oracle for the scorer's filters and bitmap alignment.

Images travel as raw 8-bit files (rows of width x channels bytes, no padding).

  load PHOTO OUT                 grey decode of a photo; prints "w h"
  frames VIDEO A B OUT_A OUT_B   grey frames A and B of a clip; prints "w h"
  box IN W H CH L T R B PASSES OUT
      mean over the window x-L..x+R, y-T..y+B cut to the image (sums of
      cv2.boxFilter with a zero border over the count of pixels inside),
      PASSES times, in float; OUT holds float32 samples
  morph OP IN W H CH RADIUS OUT  OP erode, dilate, open, close: cv2.erode /
      cv2.dilate with a (2r+1) square and BORDER_REPLICATE
  mtb REF FRAME W H              cv2.AlignMTB().calculateShift(REF, FRAME);
      prints "dx dy"
"""
import sys

import cv2
import numpy as np


def read(path, w, h, ch=1):
    a = np.fromfile(path, dtype=np.uint8)
    shape = (h, w) if ch == 1 else (h, w, ch)
    return a.reshape(shape)


def clipped_mean(img, l, t, r, b):
    k = (l + r + 1, t + b + 1)
    sums = cv2.boxFilter(img, cv2.CV_64F, k, anchor=(l, t), normalize=False,
                         borderType=cv2.BORDER_CONSTANT)
    ones = np.ones(img.shape[:2], np.float64)
    count = cv2.boxFilter(ones, cv2.CV_64F, k, anchor=(l, t), normalize=False,
                          borderType=cv2.BORDER_CONSTANT)
    if img.ndim == 3:
        count = count[:, :, None]
    return sums / count


def main(argv):
    op = argv[1]
    if op == "load":
        img = cv2.imread(argv[2], cv2.IMREAD_GRAYSCALE)
        if img is None:
            return 1
        img.tofile(argv[3])
        print(img.shape[1], img.shape[0])
    elif op == "frames":
        cap = cv2.VideoCapture(argv[2])
        want = {int(argv[3]): argv[5], int(argv[4]): argv[6]}
        i, got, shape = 0, 0, None
        while got < len(want):
            ok, frame = cap.read()
            if not ok:
                return 1
            if i in want:
                grey = cv2.cvtColor(frame, cv2.COLOR_BGR2GRAY)
                grey.tofile(want[i])
                shape = grey.shape
                got += 1
            i += 1
        print(shape[1], shape[0])
    elif op == "box":
        w, h, ch, l, t, r, b, passes = (int(v) for v in argv[3:11])
        img = read(argv[2], w, h, ch).astype(np.float64)
        for _ in range(passes):
            img = clipped_mean(img, l, t, r, b)
        img.astype(np.float32).tofile(argv[11])
    elif op == "morph":
        kind = argv[2]
        w, h, ch, radius = (int(v) for v in argv[4:8])
        img = read(argv[3], w, h, ch)
        kernel = np.ones((2 * radius + 1, 2 * radius + 1), np.uint8)
        er = lambda a: cv2.erode(a, kernel, borderType=cv2.BORDER_REPLICATE)
        di = lambda a: cv2.dilate(a, kernel, borderType=cv2.BORDER_REPLICATE)
        out = {"erode": er, "dilate": di, "open": lambda a: di(er(a)),
               "close": lambda a: er(di(a))}[kind](img)
        np.ascontiguousarray(out).tofile(argv[8])
    elif op == "mtb":
        w, h = int(argv[4]), int(argv[5])
        ref, frame = read(argv[2], w, h), read(argv[3], w, h)
        dx, dy = cv2.createAlignMTB().calculateShift(ref, frame)
        print(dx, dy)
    else:
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
