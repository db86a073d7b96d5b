#!/usr/bin/env python3
"""Saves the instrument's screen as a PNG (or BMP) through its screen-capture command.

usage: scripts/screenshot.py PORT OUT.png|OUT.bmp
  PORT  the instrument's COM2 (or COM1/COM5) link, e.g. build/var/dev/COM2

It sends "OP:DI?" and decodes the reply: "Size=N", hex lines, "End of Data".
Needs only Python's standard library.
"""
import os
import select
import struct
import sys
import termios
import time
import tty
import zlib


def read_capture(port, timeout=30.0):
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY)
    try:
        tty.setraw(fd)
        attrs = termios.tcgetattr(fd)
        attrs[4] = attrs[5] = termios.B38400
        termios.tcsetattr(fd, termios.TCSANOW, attrs)
        termios.tcflush(fd, termios.TCIFLUSH)
        os.write(fd, b"OP:DI?\r")
        data = b""
        end = time.monotonic() + timeout
        while b"End of Data" not in data:
            left = end - time.monotonic()
            if left <= 0:
                raise SystemExit("screenshot: no complete reply from %s" % port)
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                data += os.read(fd, 65536)
    finally:
        os.close(fd)
    text = data.decode("latin-1")
    start = text.find("Size=")
    if start < 0:
        raise SystemExit("screenshot: the reply has no Size= line")
    lines = text[start:].splitlines()
    size = int(lines[0][5:])
    hexdigits = "".join(l.strip() for l in lines[1:] if l.strip() and l.strip() != "End of Data")
    bmp = bytes.fromhex(hexdigits)
    if len(bmp) != size:
        raise SystemExit("screenshot: %d bytes announced, %d received" % (size, len(bmp)))
    return bmp


def bmp_to_png(bmp):
    offset, = struct.unpack_from("<I", bmp, 10)
    width, height = struct.unpack_from("<ii", bmp, 18)
    bits, = struct.unpack_from("<H", bmp, 28)
    if bits != 24:
        raise SystemExit("screenshot: %d-bit bitmaps are not read" % bits)
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(abs(height)):
        src = height - 1 - y if height > 0 else y  # bottom row first when height > 0
        row = bmp[offset + src * stride: offset + src * stride + width * 3]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::3], row[1::3], row[0::3]
        rows.append(b"\x00" + bytes(rgb))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    bmp = read_capture(sys.argv[1])
    out = sys.argv[2]
    with open(out, "wb") as f:
        f.write(bmp if out.lower().endswith(".bmp") else bmp_to_png(bmp))
    print("screenshot: %s" % out)


if __name__ == "__main__":
    main()
