#!/usr/bin/env python3
"""Time of OpenCV's Haar cascade (haarcascade_frontalface_default.xml) alone
on the EXIF thumbnails of a request benchmark burst: the peer of a whole
mode-1 request. The thumbnails are taken out of the photos' APP1 and
decoded to grey before the clock starts; one thread; detectMultiScale with
OpenCV's defaults (scale 1.1, 3 neighbours). Prints the median milliseconds
of one pass over all the thumbnails and the faces found in it.

usage: haar_thumbnails_time.py <burst folder> <photos> [repeats] [cascade]
"""
import glob
import os
import statistics
import struct
import sys
import time

import cv2
import numpy as np

CASCADES = ["/usr/share/opencv4/haarcascades", "/usr/share/opencv/haarcascades"]


def exif_thumbnail(path):
    """The JPEG bytes inside the photo's APP1 (EXIF) segment."""
    data = open(path, "rb").read()
    pos = 2
    while pos + 4 <= len(data) and data[pos] == 0xFF:
        marker = data[pos + 1]
        length = struct.unpack(">H", data[pos + 2:pos + 4])[0]
        segment = data[pos + 4:pos + 2 + length]
        if marker == 0xE1 and segment.startswith(b"Exif\0\0"):
            start = segment.find(b"\xff\xd8", 6)
            end = segment.rfind(b"\xff\xd9")
            if start >= 0 and end > start:
                return segment[start:end + 2]
        if marker == 0xDA:
            break
        pos += 2 + length
    sys.exit(f"no EXIF thumbnail in {path}")


def main():
    folder, photos = sys.argv[1], int(sys.argv[2])
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    cascade = sys.argv[4] if len(sys.argv) > 4 else next(
        (os.path.join(d, "haarcascade_frontalface_default.xml") for d in CASCADES
         if os.path.exists(os.path.join(d, "haarcascade_frontalface_default.xml"))), None)
    if cascade is None:
        sys.exit("haarcascade_frontalface_default.xml not found (package opencv-data)")
    cv2.setNumThreads(1)
    files = sorted(glob.glob(os.path.join(folder, "photo_*.jpg")))[:photos]
    if len(files) < photos:
        sys.exit(f"{folder} holds {len(files)} photos, {photos} wanted")
    greys = [cv2.imdecode(np.frombuffer(exif_thumbnail(f), np.uint8), cv2.IMREAD_GRAYSCALE) for f in files]
    detector = cv2.CascadeClassifier(cascade)
    times, faces = [], 0
    for i in range(repeats + 3):
        start = time.perf_counter()
        found = [detector.detectMultiScale(g) for g in greys]
        if i >= 3:  # the first passes warm the caches up
            times.append((time.perf_counter() - start) * 1000.0)
        faces = sum(len(f) for f in found)
    size = f"{greys[0].shape[1]}x{greys[0].shape[0]}"
    print(f"{statistics.median(times):.3f} {faces} {size}")


if __name__ == "__main__":
    main()
