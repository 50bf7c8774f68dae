#!/usr/bin/env python3
"""Time of OpenCV's res10 SSD face detector (the DNN peer of the face
detector's benchmark) on one frame of a clip, one thread: prints the median
milliseconds of a forward pass (blob making included) over the repeats.

usage: res10_ssd_time.py <data dir> <clip below the data dir> <frame> [repeats]
"""
import statistics
import sys
import time

import cv2

INPUT_SIDE = 300
MEAN = (104.0, 177.0, 123.0)


def main():
    data, clip, frame = sys.argv[1], sys.argv[2], int(sys.argv[3])
    repeats = int(sys.argv[4]) if len(sys.argv) > 4 else 30
    cv2.setNumThreads(1)
    cap = cv2.VideoCapture(f"{data}/{clip}")
    cap.set(cv2.CAP_PROP_POS_FRAMES, frame)
    ok, image = cap.read()
    if not ok:
        sys.exit(f"cannot read frame {frame} of {clip}")
    net = cv2.dnn.readNetFromTensorflow(f"{data}/models/opencv_face_detector_uint8.pb",
                                        f"{data}/models/opencv_face_detector.pbtxt")
    times = []
    for i in range(repeats + 3):
        start = time.perf_counter()
        blob = cv2.dnn.blobFromImage(image, 1.0, (INPUT_SIDE, INPUT_SIDE), MEAN, swapRB=False, crop=False)
        net.setInput(blob)
        out = net.forward()
        if i >= 3:  # the first passes warm the network up
            times.append((time.perf_counter() - start) * 1000.0)
    faces = int((out[0, 0, :, 2] > 0.5).sum())
    print(f"{statistics.median(times):.3f} {faces}")


if __name__ == "__main__":
    main()
