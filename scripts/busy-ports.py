#!/usr/bin/env python3
"""Keeps the three ports of a running instrument busy: a host on each of COM1, COM2 and
COM5 sends a mix of queries and setting changes, reads what comes back and counts
replies. Used to soak a build (for instance one with ThreadSanitizer) under load.

With --settings the hosts also change calibration and detector values (amplifier gains
and offsets, trim codes, spot size, saturation level, analog filter, image flag,
attenuator, time constant) and recall a settings bin saved at the start; everything is
set back at the end, and the bin's file is put back as it was.

usage: scripts/busy-ports.py DATA_DIR SECONDS [--settings]
"""
import os
import random
import re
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


# The settings bin the hosts recall; saved at the start, its file put back at the end.
RECALL_BIN = 4

# Per-channel values the settings mode changes: query, setting command.
SCALARS = [
    ("PM:SPOTSIZE?", "PM:SPOTSIZE"), ("PM:SATLEVEL?", "PM:SATLEVEL"),
    ("PM:ANLGFILT?", "PM:ANLGFILT"), ("PM:DET:IMAGE?", "PM:DET:IMAGE"), ("PM:ATT?", "PM:ATT"),
    ("PM:DET:TIME:CNST?", "PM:DET:TIME:CNST"), ("PM:CAL:U54A?", "PM:CAL:U54A"),
    ("PM:CAL:U54B?", "PM:CAL:U54B"),
]


def open_host(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    tty.setraw(fd)
    attrs = termios.tcgetattr(fd)
    attrs[4] = attrs[5] = termios.B38400
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return fd


def ask(fd, line, timeout=3.0):
    """Sends one line and returns its reply line (None when none came in time)."""
    while select.select([fd], [], [], 0)[0]:
        try:
            os.read(fd, 65536)
        except BlockingIOError:
            break
    os.write(fd, (line + "\r").encode("cp1252"))
    buf = b""
    end = time.monotonic() + timeout
    while b"\r\n" not in buf and time.monotonic() < end:
        if select.select([fd], [], [], max(0.0, end - time.monotonic()))[0]:
            try:
                buf += os.read(fd, 65536)
            except BlockingIOError:
                pass
    return buf.split(b"\r\n")[0].decode("cp1252") if b"\r\n" in buf else None


def snapshot(fd, channels):
    """The values the settings mode changes, per channel."""
    values = {}
    for ch in channels:
        ask(fd, f"PM:CHAN {ch}", 0.3)
        v = {q: ask(fd, q) for q, _ in SCALARS}
        text = ask(fd, "PM:CAL:RAM_READ?") or ""
        for section, key in (("VOLTAGE", "VA"), ("CURRENT", "IA")):
            m = re.search(":" + section + ";([^:]*)", text)
            items = dict((i[0], i[1:]) for i in m.group(1).split(";")) if m else {}
            v[key] = [(items.get(chr(65 + 2 * r)), items.get(chr(66 + 2 * r))) for r in range(8)]
        values[ch] = v
    return values


def restore(fd, values):
    # Streamed lines still on their way must not be read as replies.
    os.write(fd, b"PM:STREAM 0\r")
    time.sleep(0.5)
    for ch, v in values.items():
        ask(fd, f"PM:CHAN {ch}", 0.3)
        for key in ("VA", "IA"):
            for r, (gain, offset) in enumerate(v[key]):
                if gain is not None and offset is not None:
                    os.write(fd, f"PM:CAL:{key} {r},{gain},{offset}\r".encode())
        for q, command in SCALARS:
            if v[q] is not None and re.fullmatch(r"-?[0-9.]+", v[q]):
                os.write(fd, f"{command} {v[q]}\r".encode())
        ask(fd, "*IDN?")


def setting_line(rng, values):
    """A valid setting for one channel, near the value it had at the start."""
    ch = rng.choice(sorted(values))
    v = values[ch]
    kind = rng.randrange(9)

    def near(text, factor):
        return text if rng.random() < 0.5 else "%0.6e" % (float(text) * factor)

    if kind <= 1:
        key = ("VA", "IA")[kind]
        r = rng.randrange(8)
        gain, offset = v[key][r]
        if gain is None or offset is None:
            return None
        line = f"PM:CAL:{key} {r},{near(gain, 1.0001)},{near(offset, 1.0001)}"
    elif kind == 2:
        line = f"*RCL {RECALL_BIN}"
    elif kind == 3:
        line = f"PM:ANLGFILT {rng.randrange(5)}"
    elif kind == 4:
        line = f"PM:DET:IMAGE {rng.randrange(2)}"
    elif kind == 5:
        line = f"PM:ATT {rng.randrange(2)}"
    elif kind == 6:
        q, command = rng.choice(SCALARS[:2])
        if not v[q]:
            return None
        line = f"{command} {near(v[q], 2.0)}"
    elif kind == 7:
        line = f"PM:DET:TIME:CNST {rng.choice(['0.5', '1.25', v['PM:DET:TIME:CNST?'] or '1'])}"
    else:
        q, command = rng.choice(SCALARS[6:])
        base = int(v[q]) if v[q] and v[q].isdigit() else 127
        line = f"{command} {min(255, max(0, base + rng.randint(-2, 2)))}"
    return [f"PM:CHAN {ch}", line]


def host(name, path, until, counts, values=None):
    fd = open_host(path)
    rng = random.Random(name)
    sent = received = 0
    while time.monotonic() < until:
        lines = setting_line(rng, values) if values and rng.random() < 0.4 else None
        for line in lines or [rng.choice(COMMANDS)]:
            os.write(fd, (line + "\r").encode("cp1252"))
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
    args = [a for a in sys.argv[1:] if a != "--settings"]
    if len(args) != 2:
        sys.exit(__doc__)
    settings = "--settings" in sys.argv[1:]
    folder, seconds = args[0], float(args[1])
    values = None
    binfile = os.path.join(folder, "Flash", f"UsrCfg{RECALL_BIN}.txt")
    bin_before = None
    if settings:
        fd = open_host(os.path.join(folder, "dev", "COM2"))
        channels = [1, 2] if ask(fd, "PM:CHAN 2", 0.3) is None and ask(fd, "PM:CHAN?") == "2" else [1]
        values = snapshot(fd, channels)
        if os.path.isfile(binfile):
            with open(binfile, "rb") as f:
                bin_before = f.read()
        ask(fd, f"*SAV {RECALL_BIN}", 0.5)
        ask(fd, "*IDN?")
        os.close(fd)
    until = time.monotonic() + seconds
    counts = {}
    threads = [
        threading.Thread(target=host,
                         args=(p, os.path.join(folder, "dev", p), until, counts, values))
        for p in ("COM1", "COM2", "COM5")
    ]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ok = True
    if settings:
        fd = open_host(os.path.join(folder, "dev", "COM2"))
        restore(fd, values)
        after = snapshot(fd, sorted(values))
        os.close(fd)
        if bin_before is None:
            os.remove(binfile)
        else:
            with open(binfile, "wb") as f:
                f.write(bin_before)
        for ch in sorted(values):
            changed = [k for k in values[ch] if values[ch][k] != after[ch][k]]
            if changed:
                ok = False
                print(f"channel {ch}: not restored: {', '.join(changed)}")
    for name, (sent, received) in sorted(counts.items()):
        print(f"{name}: {sent} lines sent, {received} bytes received")
    # Every port must have answered: a silent one means the soak did not load it.
    ok = ok and counts and all(r > 0 for _, r in counts.values())
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
