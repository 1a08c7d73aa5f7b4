#!/usr/bin/env python3
"""Compare the runs of sound in a recording with those of a headless trace.

  sound-runs.py RAW TRACE

RAW: what SDL's disk audio driver wrote (16-bit mono samples, 48 kHz);
TRACE: the headless trace of the same keys (--trace).  A run of sound in
RAW ends at the first of 8 zero samples; in TRACE, tones that follow each
other with no time between them make one run.  Prints one line: the runs
found and expected, how many have a wrong length, the largest error, and
the first few wrong runs."""
import array
import json
import sys

RATE_PER_MS = 48
MIN_GAP = 8


def recorded_runs(path):
    s = array.array("h")
    with open(path, "rb") as f:
        s.frombytes(f.read())
    runs, start, last, zeros = [], None, 0, 0
    for i, v in enumerate(s):
        if v != 0:
            if start is None:
                start = i
            last, zeros = i, 0
        elif start is not None:
            zeros += 1
            if zeros >= MIN_GAP:
                runs.append(last - start + 1)
                start = None
    if start is not None:
        runs.append(last - start + 1)
    return runs


def trace_runs(path):
    runs, end = [], None
    with open(path) as f:
        for line in f:
            e = json.loads(line)
            if e.get("ev") != "tone" or e["hz"] <= 18 or e["ms"] <= 0 or 2 * e["hz"] >= 1000 * RATE_PER_MS:
                continue
            if end == e["t"] and runs:
                runs[-1] += e["ms"]
            else:
                runs.append(e["ms"])
            end = e["t"] + e["ms"]
    return [ms * RATE_PER_MS for ms in runs]


got, want = recorded_runs(sys.argv[1]), trace_runs(sys.argv[2])
wrong = []
i = 0
for i, (g, w) in enumerate(zip(got, want)):
    # The very last sample of a run, the bottom of its fade, may round to 0.
    if not w - 1 <= g <= w:
        wrong.append((i, g, w))
worst = max((abs(g - w) for _, g, w in wrong), default=0)
first = "; ".join(f"run {i}: {g} samples, not {w}" for i, g, w in wrong[:4])
print(f"runs {len(got)} recorded, {len(want)} in the trace; of a wrong length {len(wrong)}, "
      f"largest error {worst} samples" + (f"; {first}" if first else ""))
sys.exit(0 if not wrong and len(got) == len(want) else 1)
