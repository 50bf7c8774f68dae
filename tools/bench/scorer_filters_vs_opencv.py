#!/usr/bin/env python3
"""The scorer's box blur and bitmap alignment beside OpenCV, on one
12-megapixel frame pair made from a real photo.

  scorer_filters_vs_opencv.py BENCH_BINARY PHOTO [WORK_DIR]

Resizes PHOTO to 4000 x 3000 grey (frame A) and cuts frame B as A moved by
(12, -6) pixels, writes both raw, times cv2.blur (11 x 11, replicated
border) and cv2.AlignMTB.calculateShift on them (median of 9 runs), runs
BENCH_BINARY (bench_scorer_filters) on the same frames and prints both
times and the ratio ours / OpenCV. OpenCV runs with one thread.
"""
import json
import os
import subprocess
import sys
import time

import cv2
import numpy as np

W, H, DX, DY = 4000, 3000, 12, -6


def median_ms(fn, runs=9):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        times.append((time.perf_counter() - t) * 1000.0)
    return sorted(times)[len(times) // 2]


def main():
    binary, photo = sys.argv[1], sys.argv[2]
    work = sys.argv[3] if len(sys.argv) > 3 else "."
    grey = cv2.imread(photo, cv2.IMREAD_GRAYSCALE)
    big = cv2.resize(grey, (W + 64, H + 64), interpolation=cv2.INTER_CUBIC)
    a = np.ascontiguousarray(big[32:32 + H, 32:32 + W])
    # frame B's pixel (x - dx, y - dy) shows A's (x, y)
    b = np.ascontiguousarray(big[32 + DY:32 + DY + H, 32 + DX:32 + DX + W])
    pa, pb = os.path.join(work, "bench_frame_a.raw"), os.path.join(work, "bench_frame_b.raw")
    a.tofile(pa)
    b.tofile(pb)

    cv2.setNumThreads(1)
    blur_ms = median_ms(lambda: cv2.blur(a, (11, 11), borderType=cv2.BORDER_REPLICATE))
    mtb = cv2.createAlignMTB()
    shift = mtb.calculateShift(a, b)
    mtb_ms = median_ms(lambda: mtb.calculateShift(a, b), runs=5)

    env = dict(os.environ, OPTASNAP_BENCH_FRAME_A=pa, OPTASNAP_BENCH_FRAME_B=pb)
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         env=env, check=True, capture_output=True, text=True).stdout
    ours = {}
    for bm in json.loads(out)["benchmarks"]:
        if bm.get("aggregate_name") == "median":
            ours[bm["run_name"].split("/")[0]] = bm
    ob = ours["BM_BoxBlur12Mp"]["real_time"]
    om = ours["BM_MtbAlignment12Mp"]
    print(f"box blur 11x11, 4000x3000: ours {ob:.1f} ms, OpenCV {blur_ms:.1f} ms, ratio {ob / blur_ms:.2f}")
    print(f"MTB shift, 4000x3000:      ours {om['real_time']:.1f} ms (shift {om['dx']:.0f},{om['dy']:.0f}), "
          f"OpenCV {mtb_ms:.1f} ms (shift {shift[0]},{shift[1]}), ratio {om['real_time'] / mtb_ms:.2f}")
    print(f"true shift {DX},{DY}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
