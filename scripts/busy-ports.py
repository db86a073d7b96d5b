#!/usr/bin/env python3
"""Keeps the three ports of a running instrument busy: a host on each of COM1, COM2 and
COM5 sends a mix of queries and setting changes, reads what comes back and counts
replies. Used to soak a build (for instance one with ThreadSanitizer) under load.

usage: scripts/busy-ports.py DATA_DIR SECONDS
"""
import os
import random
import select
import sys
import termios
import threading
import time
import tty

# Queries and settings on both channels; the settings change what the measurement,
# housekeeping and display threads work on.
COMMANDS = [
    "*IDN?", "PM:P?", "PM:PWS?", "PM:CHAN?", "PM:UNITS?", "PM:MODE?", "PM:RANGE?",
    "PM:LAMBDA?", "PM:RESP?", "PM:SPOTSIZE?", "PM:STAT:MEAN?", "PM:DS:COUNT?", "PM:FREQ?",
    "PM:CHAN 1", "PM:CHAN 2", "PM:UNITS 2", "PM:UNITS 6", "PM:UNITS 3", "PM:UNITS 1",
    "PM:LAMBDA 633", "PM:LAMBDA 1064", "PM:AUTO 1", "PM:AUTO 0", "PM:RANGE 5", "PM:RANGE 6",
    "PM:MODE 1", "PM:MODE 4", "PM:MODE 8", "PM:MODE 3", "PM:RUN 1", "PM:ZEROSTO",
    "PM:ZEROVAL 0", "PM:STAT:CLEAR", "PM:TRIG:STATE 1", "PM:DS:CLEAR", "PM:DS:SIZE 100",
    "PM:DS:ENABLE 1", "PM:DS:ENABLE 0", "PM:FILTER 10", "PM:FILTER 0", "PM:STREAM 1",
    "PM:STREAM 0", "OP:DI?",
]


def open_host(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B38400
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


def host(name, path, until, counts):
    fd = open_host(path)
    rng = random.Random(name)
    sent = received = 0
    while time.monotonic() < until:
        line = rng.choice(COMMANDS) + "\r"
        os.write(fd, line.encode("cp1252"))
        sent += 1
        # Read for a while: replies, echo and streamed lines alike.
        end = time.monotonic() + rng.uniform(0.005, 0.08)
        while time.monotonic() < end:
            r, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
            if r:
                try:
                    received += len(os.read(fd, 65536))
                except BlockingIOError:
                    pass
    os.write(fd, b"PM:STREAM 0\r")
    os.close(fd)
    counts[name] = (sent, received)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, seconds = sys.argv[1], float(sys.argv[2])
    until = time.monotonic() + seconds
    counts = {}
    threads = [
        threading.Thread(target=host, args=(p, os.path.join(folder, "dev", p), until, counts))
        for p in ("COM1", "COM2", "COM5")
    ]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for name, (sent, received) in sorted(counts.items()):
        print(f"{name}: {sent} lines sent, {received} bytes received")
    # Every port must have answered: a silent one means the soak did not load it.
    sys.exit(0 if counts and all(r > 0 for _, r in counts.values()) else 1)


if __name__ == "__main__":
    main()
