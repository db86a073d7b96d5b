#!/usr/bin/env python3
"""Saves the main views of the running program as PNGs for the README.

usage: scripts/docs_screens.py [PROGRAM] [OUTDIR]
  PROGRAM  default build/bin/ze6173app
  OUTDIR   default docs/screens

Starts the program headless on a scratch data folder with the default simulated board,
waits until it shows the home view, records a few hundred readings into the data store,
then shows each view with DISP:SCR and saves it through the screen-capture command.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshot import bmp_to_png, read_capture  # noqa: E402

# Screen number and file name, in the README's order.
VIEWS = [
    (100, "home"),
    (102, "minmax-bar"),
    (103, "needle"),
    (122, "gauge"),
    (115, "chart"),
    (112, "data-store"),
    (111, "reference"),
    (116, "wavelength"),
    (140, "setup"),
    (144, "setup-units"),
    (141, "setup-display"),
    (142, "setup-math"),
    (143, "setup-system"),
    (130, "information"),
    (131, "detector"),
]


def ask(port, line, timeout=10.0):
    """Sends a command line; returns the reply of a query (empty for a command)."""
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY)
    try:
        tty.setraw(fd)
        termios.tcflush(fd, termios.TCIFLUSH)
        os.write(fd, line.encode("latin-1") + b"\r")
        if "?" not in line:
            return ""
        data = b""
        end = time.monotonic() + timeout
        while not data.endswith(b"\r\n"):
            left = end - time.monotonic()
            if left <= 0:
                return data.decode("latin-1")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                data += os.read(fd, 4096)
        return data.decode("latin-1").strip()
    finally:
        os.close(fd)


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else "build/bin/ze6173app"
    outdir = sys.argv[2] if len(sys.argv) > 2 else "docs/screens"
    os.makedirs(outdir, exist_ok=True)
    data = tempfile.mkdtemp(prefix="ze-docs-")
    proc = subprocess.Popen([program, "--data", data, "--headless", "--com1", "none",
                             "--com5", "none"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        port = os.path.join(data, "dev", "COM2")
        end = time.monotonic() + 60
        while not os.path.exists(port):
            if time.monotonic() > end or proc.poll() is not None:
                raise SystemExit("docs_screens: the program did not open COM2")
            time.sleep(0.2)
        # Start-up is over once the home view is shown.
        while ask(port, "DISP:SCR?") != "100":
            if time.monotonic() > end:
                raise SystemExit("docs_screens: the home view never came")
            time.sleep(0.5)
        for line in ("PM:DS:SIZE 300", "PM:DS:BUF 0", "PM:DS:CL", "PM:DS:EN 1"):
            ask(port, line)
        while int(ask(port, "PM:DS:C?") or 0) < 300 and time.monotonic() < end + 60:
            time.sleep(0.5)
        for screen, name in VIEWS:
            ask(port, "DISP:SCR %d" % screen)
            time.sleep(1.5)  # a few display refreshes
            path = os.path.join(outdir, name + ".png")
            with open(path, "wb") as f:
                f.write(bmp_to_png(read_capture(port)))
            print("docs_screens: %s" % path)
    finally:
        proc.terminate()
        proc.wait()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
