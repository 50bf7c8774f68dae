#!/usr/bin/python3
"""OpenCV oracle of the registration tests.

warp IN OUT h00 h01 h02 h10 h11 h12 h20 h21   OUT(x) = IN(H^-1 x)  (a frame moved by H)
pull IN OUT h00 ... h21                        OUT(x) = IN(H x)     (inverse map)
blur IN OUT SIGMA                              Gaussian blur (smooth content for warp comparisons)
findh MATCHES                                  prints cv2.findHomography (RANSAC, 1 px) row-major
partial MATCHES                                prints cv2.estimateAffinePartial2D (RANSAC, 1 px) row-major
affine3d MATCHES3                              prints cv2.estimateAffine3D (1.5) row-major, then the inlier mask
Images are binary PGM; matches are lines "x1 y1 x2 y2", 3-D matches
"x1 y1 z1 x2 y2 z2"."""
import sys

import cv2
import numpy as np


def homography(args):
    v = [float(a) for a in args] + [1.0]
    return np.array(v, dtype=np.float64).reshape(3, 3)


def main():
    cmd = sys.argv[1]
    if cmd in ("warp", "pull"):
        src = cv2.imread(sys.argv[2], cv2.IMREAD_GRAYSCALE)
        H = homography(sys.argv[4:12])
        flags = cv2.INTER_LINEAR | (cv2.WARP_INVERSE_MAP if cmd == "pull" else 0)
        out = cv2.warpPerspective(src, H, (src.shape[1], src.shape[0]), flags=flags,
                                  borderMode=cv2.BORDER_CONSTANT, borderValue=0)
        cv2.imwrite(sys.argv[3], out)
    elif cmd == "blur":
        src = cv2.imread(sys.argv[2], cv2.IMREAD_GRAYSCALE)
        cv2.imwrite(sys.argv[3], cv2.GaussianBlur(src, (0, 0), float(sys.argv[4])))
    elif cmd == "findh":
        m = np.loadtxt(sys.argv[2], dtype=np.float64).reshape(-1, 4)
        H, _ = cv2.findHomography(m[:, :2], m[:, 2:], cv2.RANSAC, 1.0)
        H = H / H[2, 2]
        print(" ".join("%.12g" % v for v in H.ravel()))
    elif cmd == "partial":
        m = np.loadtxt(sys.argv[2], dtype=np.float64).reshape(-1, 4)
        A, _ = cv2.estimateAffinePartial2D(np.ascontiguousarray(m[:, :2]), np.ascontiguousarray(m[:, 2:]), method=cv2.RANSAC,
                                           ransacReprojThreshold=1.0, maxIters=2000, confidence=0.999)
        print(" ".join("%.12g" % v for v in A.ravel()))
    elif cmd == "affine3d":
        m = np.loadtxt(sys.argv[2], dtype=np.float64).reshape(-1, 6)
        _, A, mask = cv2.estimateAffine3D(np.ascontiguousarray(m[:, :3]), np.ascontiguousarray(m[:, 3:]), ransacThreshold=1.5, confidence=0.999)
        print(" ".join("%.12g" % v for v in A.ravel()))
        print(" ".join(str(int(v)) for v in mask.ravel()))
    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
