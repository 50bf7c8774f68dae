#!/usr/bin/python3
"""Turns the face-api teacher labels into the smile trainer's teacher.tsv.

For every face photo the teacher labelled (GENKI-4K, SMILEsmileD), one
line: set, name, big smile (1 when the teacher's mouth opening is at least
BIG, 0 when at most ORDINARY, -1 between or unknown), child (1 when the
teacher's age is under 13, else 0), and the mouth's centre x, y and width
in photo pixels from the teacher's 68 landmarks (outer lip points 48-59;
width from corner 48 to corner 54), or -1 -1 -1 without landmarks, and
the teacher's "happy" score (0..1).

  /usr/bin/python3 prepare_smile_teacher.py TEACHER_DIR OUT_DIR/teacher.tsv [genki]

With `genki` only the GENKI-4K labels are written (the turned-face table
is trained that way: SMILEsmileD mouths then sit where that set's aligned
photos hold them on average, a looser framing that finds more turned
mouths).
"""
import os
import sys

BIG = 0.18        # mouth opening of a big smile (mouth open, teeth showing)
ORDINARY = 0.13   # at most this is an ordinary smile


def rows(path):
    lines = open(path).read().split("\n")
    head = lines[0].split("\t")
    for line in lines[1:]:
        f = line.split("\t")
        if len(f) < len(head):
            continue
        yield dict(zip(head, f))


def main():
    teacher, out = sys.argv[1], sys.argv[2]
    only = sys.argv[3] if len(sys.argv) > 3 else None
    kept = 0
    with open(out, "w") as o:
        for tsv, prefix, setname in (("genki4k.tsv", "smile/genki4k/", "genki"),
                                     ("smilesmiled.tsv", "smile/smilesmiled/", "ssd")):
            path = os.path.join(teacher, tsv)
            if (only and setname != only) or not os.path.exists(path):
                continue
            for r in rows(path):
                if not r.get("mouth_open") or not r.get("lx54"):
                    continue
                name = r["file"][len(prefix):] if r["file"].startswith(prefix) else r["file"]
                if setname == "genki":
                    name = os.path.basename(name)
                m = float(r["mouth_open"])
                big = 1 if m >= BIG else (0 if m <= ORDINARY else -1)
                child = 1 if r.get("age") and float(r["age"]) < 13 else 0
                xs = [float(r["lx%d" % k]) for k in range(48, 60)]
                ys = [float(r["ly%d" % k]) for k in range(48, 60)]
                w = ((float(r["lx54"]) - float(r["lx48"])) ** 2 + (float(r["ly54"]) - float(r["ly48"])) ** 2) ** 0.5
                happy = float(r["happy"]) if r.get("happy") else -1.0
                o.write("%s\t%s\t%d\t%d\t%.2f\t%.2f\t%.2f\t%.4f\n" % (setname, name, big, child,
                                                                  sum(xs) / 12, sum(ys) / 12, w, happy))
                kept += 1
    print("%d faces with teacher labels" % kept)


if __name__ == "__main__":
    main()
