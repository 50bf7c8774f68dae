#!/usr/bin/env python3
"""Tables of the request benchmark (bench_road_request) from its JSON output.

  road_report.py table RESULT.json
      one row per burst (source, input, size): the whole request, the
      driver's steps, the engine's stages, peak heap beside the arena, the
      load average; then the three most expensive steps of each row with
      their share of the whole request.
  road_report.py scaling CORES=RESULT.json ...
      the whole request time for each burst and core count, and the
      speed-up over the first core count given.

With repetitions, the median aggregate is used; failed benchmarks are listed
with their error message.
"""
import json
import re
import sys

# Steps of one request that add up to the whole: the driver's decode step,
# the engine's stages, the engine's own bookkeeping, and what the driver
# does around them.
STEPS = ["decode", "faces", "reference", "align", "background", "masks", "action",
         "moving", "scorer", "engine_other", "driver_other"]
STAGE_COLUMNS = ["whole", "cpu_all", "decode", "engine", "faces", "face_engines", "face_detect", "smile", "blink",
                 "reference", "align", "background", "masks", "action", "scorer", "engine_other"]
THREAD_COLUMNS = ["threads_started", "thread_wait_ms", "thread_wait_max_ms"]
MEMORY_COLUMNS = ["heap_peak_MiB", "heap_request_MiB", "arena_MiB", "arena_touched_MiB", "rss_peak_MiB"]
NAME = re.compile(r"^road/(?P<source>[^/]+)/(?P<input>[^/]+)/(?P<n>\d+)")


def load(path):
    with open(path) as f:
        data = json.load(f)
    rows, errors = {}, {}
    for b in data.get("benchmarks", []):
        m = NAME.match(b.get("run_name", b["name"]))
        if not m:
            continue
        key = (m["source"], m["input"], int(m["n"]))
        if b.get("error_occurred"):
            errors[key] = b.get("error_message", "error")
            continue
        aggregate = b.get("aggregate_name")
        if aggregate not in (None, "median"):
            continue
        if aggregate == "median" or key not in rows:
            rows[key] = b
    return rows, errors, data.get("context", {})


def order(keys):
    src = {"street": 0, "faces": 1}
    inp = {"jpeg": 0, "frames": 1, "thumb_frames": 2}
    return sorted(keys, key=lambda k: (src.get(k[0], 9), inp.get(k[1], 9), k[2]))


def fmt(v, width=7):
    return f"{v:{width}.1f}" if v < 1000 else f"{v:{width}.0f}"


def steps_of(b):
    s = {k: b.get(k, 0.0) for k in STEPS if k != "driver_other"}
    s["driver_other"] = b["whole"] - b.get("decode", 0.0) - b.get("blur_set", 0.0) - b.get("engine", 0.0)
    return s


def section(rows, columns, width, cell, names=None):
    """One row per burst: the given counters, each formatted by `cell`."""
    names = names or columns
    print("source  input         n " + "".join(f"{c:>{width}}" for c in names))
    for k in order(rows):
        b = rows[k]
        print(f"{k[0]:7} {k[1]:12} {k[2]:2} " + "".join(cell(b.get(c, 0.0), width) for c in columns))
    print()


def table(path):
    rows, errors, ctx = load(path)
    print(f"# {path}: {ctx.get('date', '')}, load average {ctx.get('load_avg', '')}")
    print("# times in ms per request (median of repetitions when repeated); load1 at the end of each")
    section(rows, STAGE_COLUMNS + ["load1"], 13, fmt, [c[:12] for c in STAGE_COLUMNS + ["load1"]])
    print("# memory in MiB: peak live heap of the process (arena and the benchmark's own bursts included),")
    print("# peak heap a request adds, the arena, the arena's pages touched, the process's peak RSS")
    section(rows, MEMORY_COLUMNS, 15, lambda v, w: f"{v:{w}.1f}", [c[:-4] for c in MEMORY_COLUMNS])
    print("# threads a request starts, mean and longest delay (ms) from pthread_create to the thread running")
    section(rows, THREAD_COLUMNS, 20, lambda v, w: f"{v:{w}.2f}")
    print("# growth with the burst size: least-squares line whole = a + b * n over the sizes run")
    for src, inp in sorted({(k[0], k[1]) for k in rows}, key=lambda p: order([(p[0], p[1], 0)])[0]):
        pts = [(k[2], rows[k]["whole"]) for k in order(rows) if k[:2] == (src, inp)]
        if len(pts) < 2:
            continue
        mn = sum(p[0] for p in pts) / len(pts)
        mw = sum(p[1] for p in pts) / len(pts)
        sxx = sum((p[0] - mn) ** 2 for p in pts)
        b = sum((p[0] - mn) * (p[1] - mw) for p in pts) / sxx if sxx else 0.0
        print(f"{src:7} {inp:12}    a = {mw - b * mn:.1f} ms, b = {b:.2f} ms per photo")
    print()
    print("# the three most expensive steps (share of the whole request)")
    for k in order(rows):
        b = rows[k]
        s = steps_of(b)
        top = sorted(s.items(), key=lambda kv: -kv[1])[:3]
        print(f"{k[0]:7} {k[1]:12} {k[2]:2}  " +
              ", ".join(f"{name} {v:.1f} ms ({100.0 * v / b['whole']:.0f}%)" for name, v in top))
    for k in order(errors):
        print(f"{k[0]:7} {k[1]:12} {k[2]:2}  failed: {errors[k]}")


def scaling(args):
    runs = []
    for a in args:
        cores, path = a.split("=", 1)
        rows, errors, ctx = load(path)
        runs.append((cores, rows, errors, ctx))
    keys = order(set().union(*[set(r[1]) | set(r[2]) for r in runs]))
    print("# whole request in ms by cores (taskset), speed-up against the first column")
    print("source  input         n " + "".join(f"{c + ' cores':>12}" for c, *_ in runs) +
          "".join(f"{'x' + c:>8}" for c, *_ in runs[1:]))
    for k in keys:
        cells, speed = "", ""
        base = runs[0][1].get(k, {}).get("whole")
        for cores, rows, errors, _ in runs:
            if k in rows:
                cells += f"{rows[k]['whole']:12.1f}"
            else:
                cells += f"{'failed' if k in errors else '-':>12}"
        for cores, rows, errors, _ in runs[1:]:
            w = rows.get(k, {}).get("whole")
            speed += f"{base / w:8.2f}" if base and w else f"{'-':>8}"
        print(f"{k[0]:7} {k[1]:12} {k[2]:2} " + cells + speed)
    print()
    print("# load average (1 min) when each run began: " +
          ", ".join(f"{c} cores {ctx.get('load_avg', ['?'])[0]}" for c, _, _, ctx in runs))
    for cores, _, errors, _ in runs:
        for k in order(errors):
            print(f"# {cores} cores: {k[0]}/{k[1]}/{k[2]} failed: {errors[k]}")


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "table":
        table(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "scaling":
        scaling(sys.argv[2:])
    else:
        print(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
