#!/usr/bin/python3
"""OpenCV as the oracle of the face detector's area resize and integrals.

  grey <image> <out.pgm>                 the image as 8-bit grey
  resize <in.pgm> <width> <height> <out.pgm>   cv2.resize, INTER_AREA
  nearest <in.pgm> <width> <height> <out.pgm>  cv2.resize, INTER_NEAREST
  integral3 <in.pgm> <out.bin>           cv2.integral3: the sums (int32),
                                         squared sums (int64) and tilted
                                         sums (int32), little-endian
Exits 77 when OpenCV is missing.
"""
import sys

try:
    import cv2
    import numpy as np
except ImportError:
    sys.exit(77)


def main(argv):
    cmd = argv[1]
    if cmd == "grey":
        img = cv2.imread(argv[2], cv2.IMREAD_GRAYSCALE)
        return 0 if img is not None and cv2.imwrite(argv[3], img) else 1
    img = cv2.imread(argv[2], cv2.IMREAD_UNCHANGED)
    if img is None:
        return 1
    if cmd == "resize":
        out = cv2.resize(img, (int(argv[3]), int(argv[4])), interpolation=cv2.INTER_AREA)
        return 0 if cv2.imwrite(argv[5], out) else 1
    if cmd == "nearest":
        out = cv2.resize(img, (int(argv[3]), int(argv[4])), interpolation=cv2.INTER_NEAREST)
        return 0 if cv2.imwrite(argv[5], out) else 1
    if cmd == "integral3":
        s, q, t = cv2.integral3(img)
        with open(argv[3], "wb") as f:
            f.write(s.astype("<i4").tobytes())
            f.write(q.astype("<i8").tobytes())
            f.write(t.astype("<i4").tobytes())
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
