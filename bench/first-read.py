#!/usr/bin/env python3
"""Time whole runs of a program, with less overhead than a shell's.

  first-read.py RUNS CWD [--pty] [--trace] -- COMMAND...

Without --trace: the median in ms of RUNS runs of COMMAND to its end.
With --trace: the median in ms from starting COMMAND to the first screen line
of its trace, which COMMAND gets as --trace=FIFO (the first key read); the
run is then ended.  --clock adds, as a second figure, the median of the
program's own clock in that line (from the backend's start), so that the
difference is the time before the backend was ready.  --pty runs it on an 80 x 25 pseudo-terminal (a terminal
backend), its output read and dropped."""
import fcntl
import os
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

args = sys.argv[1:]
runs, cwd = int(args[0]), args[1]
rest = args[2:]
use_pty = "--pty" in rest[: rest.index("--")]
use_trace = "--trace" in rest[: rest.index("--")]
use_clock = "--clock" in rest[: rest.index("--")]
clocks = []
command = rest[rest.index("--") + 1:]
times = []
folder = tempfile.mkdtemp()
for i in range(runs):
    extra, fifo = [], None
    if use_trace:
        fifo = os.path.join(folder, f"trace-{i}")
        os.mkfifo(fifo)
        extra = [f"--trace={fifo}"]
    stdio = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "stdin": subprocess.DEVNULL}
    master = None
    if use_pty:
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        stdio = {"stdin": slave, "stdout": slave, "stderr": subprocess.DEVNULL, "start_new_session": True}
    t0 = time.perf_counter()
    p = subprocess.Popen(command + extra, cwd=cwd, **stdio)
    if use_pty:
        os.close(slave)
    if use_trace:
        fd = os.open(fifo, os.O_RDONLY)
        data = b""
        while b'"ev":"screen"' not in data:
            if master is not None:
                ready, _, _ = select.select([fd, master], [], [], 5)
                if master in ready:
                    try:
                        os.read(master, 65536)
                    except OSError:
                        pass
                if fd not in ready:
                    continue
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            data += chunk
        times.append((time.perf_counter() - t0) * 1000)
        at = data.find(b'"ev":"screen","t":')
        if at >= 0:
            clocks.append(int(data[at + 18:data.index(b",", at + 18)]))
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        os.close(fd)
        os.unlink(fifo)
    else:
        p.wait()
        times.append((time.perf_counter() - t0) * 1000)
    if master is not None:
        os.close(master)
os.rmdir(folder)
if use_clock:
    print(f"{statistics.median(times):.1f} {statistics.median(clocks) if clocks else 0}")
else:
    print(f"{statistics.median(times):.1f}")
