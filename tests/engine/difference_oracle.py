#!/usr/bin/env python3
# Oracle for the difference-map and binary-morphology tests. Usage:
#   difference_oracle.py <out dir> <frame A jpg> <frame B jpg>
# Writes raw files into <out dir> and lists them in cases.txt:
#   frames: a.i444/b.i444 (Y, U, V planes) and a.nv21/b.nv21 of the two
#   photos, and the numpy model's maps of them (two-threshold colour map,
#   brightness-compensated grey map);
#   morphology cases (a real change mask and edge cases): the mask and what
#   OpenCV makes of it (cv2.erode / cv2.dilate with the 3x3 cross or a
#   city-block diamond, cv2.distanceTransform with DIST_L1).
# Lines of cases.txt: "frames w h offset" and "mask name w h".
import os
import sys

import cv2
import numpy as np

out, path_a, path_b = sys.argv[1], sys.argv[2], sys.argv[3]
cases = []

CROSS = cv2.getStructuringElement(cv2.MORPH_CROSS, (3, 3))
RADII = (1, 2, 5)


def diamond(k):
    r = np.arange(-k, k + 1)
    return (np.abs(r)[:, None] + np.abs(r)[None, :] <= k).astype(np.uint8)


def save(name, array):
    np.ascontiguousarray(array, dtype=np.uint8).tofile(os.path.join(out, name))


def yuv444(path):
    bgr = cv2.imread(path)
    h, w = bgr.shape[:2]
    bgr = bgr[: h - h % 2, : w - w % 2]
    return cv2.cvtColor(bgr, cv2.COLOR_BGR2YCrCb)[:, :, [0, 2, 1]].astype(np.int32)  # Y, U, V


def nv21_of(yuv):
    # Chroma of each 2 x 2 block from its top-left pixel: V, U interleaved.
    vu = np.empty((yuv.shape[0] // 2, yuv.shape[1]), np.int32)
    vu[:, 0::2] = yuv[0::2, 0::2, 2]
    vu[:, 1::2] = yuv[0::2, 0::2, 1]
    return yuv[:, :, 0], vu


# ---- Difference maps, from the formulas --------------------------------

def overlap(w, h, dx, dy):
    ax = (dx, w) if dx >= 1 else (0, w + dx)
    bx = (0, w - dx) if dx >= 1 else (-dx, w)
    ay = (dy, h) if dy >= 1 else (0, h + dy)
    by = (0, h - dy) if dy >= 1 else (-dy, h)
    return ax, ay, bx, by


def chroma_close_nv(vu_a, vu_b, ax0, ay0, bx0, by0, w, h):
    i = np.arange(w) & ~1
    j = np.arange(h) // 2
    ok = np.ones((h, w), bool)
    for k in (0, 1):
        ca = vu_a[ay0 // 2 + j][:, (ax0 & ~1) + i + k]
        cb = vu_b[by0 // 2 + j][:, (bx0 & ~1) + i + k]
        ok &= np.abs(ca - cb) <= 5
    return ok


def two_threshold(ya, yb, chroma_ok_fn, w, h, dx, dy, t):
    ax, ay, bx, by = overlap(w, h, dx, dy)
    ow, oh = ax[1] - ax[0], ay[1] - ay[0]
    pa = ya[ay[0]:ay[1], ax[0]:ax[1]]
    pb = yb[by[0]:by[1], bx[0]:bx[1]]
    same = (np.abs(pa - pb) <= t) & chroma_ok_fn(ax[0], ay[0], bx[0], by[0], ow, oh)
    m = np.zeros((h, w), np.uint8)
    m[by[0]:by[1], bx[0]:bx[1]] = np.where(same, 0, 255)
    mid = same & (pa >= 16) & (pa <= 244) & (pb >= 16) & (pb <= 244)
    n = int(mid.sum())
    offset = int(pa[mid].sum()) // n - int(pb[mid].sum()) // n if n > 100 else 0
    return m, offset


def compensated_grey(ya, yb, chroma_ok, t):
    sa, sb = int(ya.sum()) & 0xFFFFFFFF, int(yb.sum()) & 0xFFFFFFFF
    n = ya.size
    off_a, off_b = ((0, (sa - sb) // n) if sb < sa else ((sb - sa) // n, 0))
    same = (np.abs(ya + off_a - yb - off_b) <= t) & chroma_ok
    return np.where(same, 0, np.maximum(np.abs(ya - yb), 1)).astype(np.uint8), off_a, off_b


a444, b444 = yuv444(path_a), yuv444(path_b)
# A brightness step on B, so that the compensation has work to do.
b444[:, :, 0] = np.clip(b444[:, :, 0] - 9, 0, 255)
h, w = a444.shape[:2]
save("a.i444", a444.transpose(2, 0, 1))
save("b.i444", b444.transpose(2, 0, 1))
ya_nv, vu_a = nv21_of(a444)
yb_nv, vu_b = nv21_of(b444)
save("a.nv21", np.concatenate([ya_nv, vu_a]))
save("b.nv21", np.concatenate([yb_nv, vu_b]))
dx, dy, t = 3, -2, 15

def ok444(ax0, ay0, bx0, by0, ow, oh):
    ok = np.ones((oh, ow), bool)
    for p in (1, 2):
        ok &= np.abs(a444[ay0:ay0 + oh, ax0:ax0 + ow, p] - b444[by0:by0 + oh, bx0:bx0 + ow, p]) <= 5
    return ok

m, off = two_threshold(a444[:, :, 0], b444[:, :, 0], ok444, w, h, dx, dy, t)
save("two.i444", m)
m2, off2 = two_threshold(ya_nv, yb_nv, lambda *r: chroma_close_nv(vu_a, vu_b, *r), w, h, dx, dy, t)
save("two.nv21", m2)
# Grey map of the whole frames: 4:4:4 and NV21.
g, oa, ob = compensated_grey(a444[:, :, 0], b444[:, :, 0], ok444(0, 0, 0, 0, w, h), t)
save("grey.i444", g)
g2, oa2, ob2 = compensated_grey(ya_nv, yb_nv, chroma_close_nv(vu_a, vu_b, 0, 0, 0, 0, w, h), t)
save("grey.nv21", g2)
cases.append(f"frames {w} {h} {dx} {dy} {t} {off} {off2} {oa} {ob} {oa2} {ob2}")

# ---- Morphology, by OpenCV ---------------------------------------------

def dist_l1(mask, outside_set):
    # Distance of every pixel to the nearest zero pixel; a one-pixel frame
    # of zeros (the outside unset) or of ones (the outside ignored).
    pad = cv2.copyMakeBorder(mask, 1, 1, 1, 1, cv2.BORDER_CONSTANT, value=0 if not outside_set else 1)
    d = cv2.distanceTransform(pad, cv2.DIST_L1, 3)
    return d[1:-1, 1:-1]


def morphology(name, mask):
    mh, mw = mask.shape
    cases.append(f"mask {name} {mw} {mh}")
    save(name + ".mask", mask)
    binary = (mask > 0).astype(np.uint8)
    # Neighbours outside the map are ignored: OpenCV's default border for
    # erode and dilate is exactly that.
    save(name + ".erode", cv2.erode(mask, CROSS))
    save(name + ".dilate", cv2.dilate(mask, CROSS))
    inside = dist_l1(binary, outside_set=False)
    empty = not binary.any()
    to_set = dist_l1((1 - binary).astype(np.uint8), outside_set=True) if not empty else np.full(mask.shape, 1e9)
    for k in RADII:
        er = cv2.erode(mask, diamond(k), borderType=cv2.BORDER_CONSTANT, borderValue=0)
        di = cv2.dilate(mask, diamond(k), borderType=cv2.BORDER_CONSTANT, borderValue=0)
        assert (er == np.where(inside > k, 255, 0)).all(), "erode and distance transform disagree"
        assert (di == np.where(to_set <= k, 255, 0)).all(), "dilate and distance transform disagree"
        save(f"{name}.erode{k}", er)
        save(f"{name}.dilate{k}", di)


diff = np.abs(a444[:, :, 0] - b444[:, :, 0])
street = np.where(diff > 24, 255, 0).astype(np.uint8)
morphology("street", street)
morphology("one_set", np.full((1, 1), 255, np.uint8))
morphology("one_clear", np.zeros((1, 1), np.uint8))
morphology("empty", np.zeros((9, 13), np.uint8))
border = np.zeros((7, 11), np.uint8)
border[0, :] = 255
border[:, 10] = 255
border[6, 0:3] = 255
border[3, 4:7] = 255
morphology("border", border)
morphology("full", np.full((5, 6), 255, np.uint8))
morphology("row", np.where(np.arange(17) % 3 == 0, 255, 0).astype(np.uint8)[None, :])

with open(os.path.join(out, "cases.txt"), "w") as f:
    f.write("\n".join(cases) + "\n")
