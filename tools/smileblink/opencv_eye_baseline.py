#!/usr/bin/python3
"""OpenCV's haarcascade_eye on the faces of a smileblink_eval list, as the
baseline beside the blink detector: a face is open when the cascade finds
an eye in the upper 60% of the face box, closed otherwise (that cascade
finds open eyes only).

Usage: opencv_eye_baseline.py <list>
"""
import sys

import cv2

CASCADE = '/usr/share/opencv4/haarcascades/haarcascade_eye.xml'


def main():
    eye = cv2.CascadeClassifier(CASCADE)
    if eye.empty():
        print('cannot load', CASCADE)
        return 1
    conf = {(t, v): 0 for t in (0, 1) for v in (0, 1)}
    for line in open(sys.argv[1]):
        p = line.split()
        if len(p) < 6 or int(p[5]) not in (0, 1):
            continue
        img = cv2.imread(p[0], cv2.IMREAD_GRAYSCALE)
        l, t, r, b = map(int, p[1:5])
        roi = img[t:t + int(0.6 * (b - t + 1)), l:r + 1]
        side = r - l + 1
        found = eye.detectMultiScale(roi, 1.1, 3, minSize=(max(8, side // 8), max(8, side // 8)))
        conf[(int(p[5]), 1 if len(found) else 0)] += 1
    print('truth -> closed / open')
    print('  closed: %d / %d' % (conf[(0, 0)], conf[(0, 1)]))
    print('  open:   %d / %d' % (conf[(1, 0)], conf[(1, 1)]))
    rc = conf[(0, 0)] / max(1, conf[(0, 0)] + conf[(0, 1)])
    ro = conf[(1, 1)] / max(1, conf[(1, 0)] + conf[(1, 1)])
    print('balanced accuracy %.3f' % (0.5 * (rc + ro)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
