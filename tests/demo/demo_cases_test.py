#!/usr/bin/env python3
"""tools/demo.sh as a person meets it: the sample burst, plain camera JPEGs
without blur records, an empty folder, a missing folder, a text file named
.jpg among photos, eleven photos (names in any case, .jpeg too) and a folder
with an emoji in its name. Each case checks the demo's exit status and
message. The sample burst's wall time is printed, not checked.

Usage: demo_cases_test.py <checkout> <host build folder> <shared data folder>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

EXIT_OK, EXIT_REQUEST, EXIT_FOLDER = 0, 1, 2
CAMERA_PHOTOS = ("Canon_40D.jpg", "Nikon_D70.jpg", "Kodak_CX7530.jpg")


def run_demo(checkout, build, folder):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    start = time.monotonic()
    done = subprocess.run([os.path.join(checkout, "tools", "demo.sh"), "--no-build", "--build-dir", build, folder],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, check=False)
    return done.returncode, done.stdout.decode("utf-8", "replace"), time.monotonic() - start


def copy_samples(samples, folder, with_picks=True):
    os.makedirs(folder)
    for name in sorted(os.listdir(samples)):
        if name.endswith(".jpg") or (with_picks and name == "picks.txt"):
            shutil.copy(os.path.join(samples, name), folder)


def build_cases(checkout, data, work):
    samples = os.path.join(checkout, "samples", "burst")
    photo_rows = re.compile(r"^burst_\d\d\.(jpg|JPG|jpeg)\s+\d+x\d+\s+\d+\.\d{4}\s", re.M)
    cases = []

    sample = os.path.join(work, "sample")
    copy_samples(samples, sample)
    cases.append(("sample burst", sample, EXIT_OK,
                  [r"^burst of 8 photos in ", r"^best: burst_0\d\.jpg \(8 of 8 photos picked\)$",
                   r"the best photo (is labelled pick \d of 3|is not among the labelled picks) in picks\.txt|"
                   r"the best photo is not among", r"pick 1 \(best\)"], 8))

    camera = [os.path.join(data, "exif", n) for n in CAMERA_PHOTOS]
    if all(os.path.isfile(p) for p in camera):
        plain = os.path.join(work, "plain camera photos")
        os.makedirs(plain)
        for p in camera:
            shutil.copy(p, plain)
        cases.append(("camera JPEGs without blur records", plain, EXIT_REQUEST,
                      [r"^the request failed with 0x2 MERR_INVALID_PARAM$",
                       r"^photo (%s) has no blur record \(APP4 \"zqbd\"\): make bursts with "
                       r"tools/bursts/make_real_bursts\.py or add one with the tools in tools/samples$"
                       % "|".join(re.escape(n) for n in CAMERA_PHOTOS)], 0))
    else:
        print("skipped: camera JPEGs without blur records (no shared data at %s)" % data)

    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    cases.append(("empty folder", empty, EXIT_FOLDER, [r"holds no photos \(no \.jpg or \.jpeg files, it is empty\)"], 0))
    cases.append(("missing folder", os.path.join(work, "missing"), EXIT_FOLDER, [r"^folder .*missing does not exist$"],
                  0))

    text = os.path.join(work, "with a text file")
    copy_samples(samples, text, with_picks=False)
    with open(os.path.join(text, "notes.jpg"), "w", encoding="ascii") as f:
        f.write("not a photo\n")
    cases.append(("text file named .jpg", text, EXIT_REQUEST,
                  [r"^the request failed with 0x[0-9A-F]+ MERR_\w+$", r"^photo notes\.jpg has no EXIF thumbnail"], 0))

    eleven = os.path.join(work, "eleven")
    copy_samples(samples, eleven, with_picks=False)
    for src, dst in (("burst_05.jpg", "burst_08.JPG"), ("burst_06.jpg", "burst_09.jpeg"), ("burst_07.jpg", "burst_10.jpg")):
        shutil.copy(os.path.join(eleven, src), os.path.join(eleven, dst))
    cases.append(("eleven photos", eleven, EXIT_OK, [r"^burst of 11 photos in ", r"\(8 of 11 photos picked\)$"], 11))

    emoji = os.path.join(work, "burst \U0001F4F7")
    copy_samples(samples, emoji)
    cases.append(("emoji in the path", emoji, EXIT_OK,
                  [r"^burst of 8 photos in .*burst \U0001F4F7$", r"\(8 of 8 photos picked\)$"], 8))
    return cases, photo_rows


def main():
    checkout, build, data = sys.argv[1:4]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="optasnap-demo-cases") as work:
        cases, photo_rows = build_cases(checkout, data, work)
        for name, folder, want_exit, patterns, rows in cases:
            code, out, seconds = run_demo(checkout, build, folder)
            problems = []
            if code != want_exit:
                problems.append("exit %d, expected %d" % (code, want_exit))
            problems += ["no line matches %r" % p for p in patterns if not re.search(p, out, re.M)]
            if len(photo_rows.findall(out)) != rows:
                problems.append("%d photo rows, expected %d" % (len(photo_rows.findall(out)), rows))
            if name == "sample burst":
                print("sample burst: tools/demo.sh --no-build took %.2f s" % seconds)
            print("%s: %s" % ("FAIL" if problems else "ok", name))
            for p in problems:
                print("    " + p)
            if problems:
                print("    output:\n" + "\n".join("      " + l for l in out.splitlines()))
            failures += bool(problems)
    print("%d of %d demo cases failed" % (failures, len(cases)) if failures else "all %d demo cases passed" % len(cases))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
