#!/usr/bin/env python3
"""Writes tests/exif/fixtures/exif_oracle.tsv: what exiftool reads from every
JPEG below ../shared/data/exif, for the EXIF reader's oracle test.

Columns (tab-separated, '-' for absent):
  file            path below the exif data folder
  exif_app1       1 when an EXIF APP1 comes before any DQT (the reader
                  steps over other APP1 segments such as XMP), else 0
  order           EXIF byte order, II or MM
  orientation     IFD0 Orientation, numeric
  thumb_len       length of `exiftool -b -ThumbnailImage`
  thumb_fnv       FNV-1a 64 of those bytes, hex
  thumb_w thumb_h the thumbnail's own frame size (exiftool on the thumbnail)
  make model modify_date date_original   IFD0 / Exif IFD texts
  exposure fnumber focal                 Exif IFD rationals as numbers
  iso flash pixel_x pixel_y              Exif IFD integers
  gps_lat gps_lon                        GPS rationals, degrees (unsigned)

Run it again whenever the data set changes:
  python3 tests/exif/make_exif_oracle.py ../shared/data/exif
"""
import json
import os
import subprocess
import sys

TAGS = {
    "orientation": "IFD0:Orientation",
    "make": "IFD0:Make",
    "model": "IFD0:Model",
    "modify_date": "IFD0:ModifyDate",
    "date_original": "ExifIFD:DateTimeOriginal",
    "exposure": "ExifIFD:ExposureTime",
    "fnumber": "ExifIFD:FNumber",
    "focal": "ExifIFD:FocalLength",
    "iso": "ExifIFD:ISO",
    "flash": "ExifIFD:Flash",
    "pixel_x": "ExifIFD:ExifImageWidth",
    "pixel_y": "ExifIFD:ExifImageHeight",
    "gps_lat": "GPS:GPSLatitude",
    "gps_lon": "GPS:GPSLongitude",
}
COLUMNS = ["file", "exif_app1", "order", "orientation", "thumb_len", "thumb_fnv", "thumb_w", "thumb_h",
           "make", "model", "modify_date", "date_original", "exposure", "fnumber", "focal", "iso", "flash",
           "pixel_x", "pixel_y", "gps_lat", "gps_lon"]


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def has_exif_app1(data):
    """Marker walk of the header: is there an EXIF APP1 before DQT?"""
    if data[:2] != b"\xff\xd8":
        return 0
    p = 2
    while p + 4 <= len(data):
        if data[p] != 0xFF:
            return 0
        m = data[p + 1]
        if m == 0xDB or m == 0xDA:
            return 0
        length = (data[p + 2] << 8) | data[p + 3]
        if m == 0xE1 and data[p + 4:p + 10] == b"Exif\0\0":
            return 1
        p += 2 + length
    return 0


def clean(value):
    text = str(value).replace("\t", " ").replace("\n", " ").rstrip(" \0")
    return text if text else "-"


def main():
    root = sys.argv[1]
    files = sorted(os.path.relpath(os.path.join(d, f), root)
                   for d, _, fs in os.walk(root) for f in fs if f.lower().endswith((".jpg", ".jpeg")))
    args = ["exiftool", "-j", "-n", "-G1", "-ExifByteOrder"] + ["-" + t for t in TAGS.values()]
    info = {os.path.relpath(r["SourceFile"], root): r
            for r in json.loads(subprocess.run(args + [os.path.join(root, f) for f in files],
                                               capture_output=True, text=True).stdout)}
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "exif_oracle.tsv")
    with open(out, "w") as f:
        f.write("\t".join(COLUMNS) + "\n")
        for name in files:
            path = os.path.join(root, name)
            r = info.get(name, {})
            row = {c: "-" for c in COLUMNS}
            row["file"] = name
            with open(path, "rb") as jpeg:
                row["exif_app1"] = str(has_exif_app1(jpeg.read(1 << 20)))
            row["order"] = clean(r.get("File:ExifByteOrder", "-"))
            for col, tag in TAGS.items():
                if tag in r:
                    row[col] = clean(r[tag])
            thumb = subprocess.run(["exiftool", "-b", "-ThumbnailImage", path], capture_output=True).stdout
            if thumb:
                row["thumb_len"] = str(len(thumb))
                row["thumb_fnv"] = fnv1a64(thumb)
                size = json.loads(subprocess.run(["exiftool", "-j", "-n", "-ImageWidth", "-ImageHeight", "-"],
                                                 input=thumb, capture_output=True).stdout or b"[{}]")[0]
                row["thumb_w"] = clean(size.get("ImageWidth", "-"))
                row["thumb_h"] = clean(size.get("ImageHeight", "-"))
            f.write("\t".join(row[c] for c in COLUMNS) + "\n")


if __name__ == "__main__":
    main()
