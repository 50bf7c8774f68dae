#!/usr/bin/env python3
# Oracle for the region-labelling tests: prints one line per connected
# component of a raw 8-bit mask (foreground 255) as OpenCV finds it:
# "area left top right bottom" with inclusive right and bottom.
import sys

import cv2
import numpy as np

width, height, path, connectivity = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
mask = np.fromfile(path, dtype=np.uint8).reshape(height, width)
count, _, stats, _ = cv2.connectedComponentsWithStats((mask == 255).astype(np.uint8), connectivity=connectivity)
for i in range(1, count):
    x, y, w, h, area = (int(v) for v in stats[i])
    print(area, x, y, x + w - 1, y + h - 1)
