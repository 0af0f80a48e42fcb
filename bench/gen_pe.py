#!/usr/bin/env python3
"""Writes a large HP-GL/2 file of polyline-encoded runs to standard output.

Each PE instruction holds a pen-up move to an absolute point ("<=") and a
run of relative pairs in the
base-64 encoding, with a line feed after every pair as real HP-GL/2 writers
put it.  About 100 MB by default (first argument: megabytes)."""
import random
import sys


def enc(v):
    """Base-64 PE encoding of an integer: sign in bit 0, digits least
    significant first, the last one from the terminal range."""
    n = (abs(v) << 1) | (1 if v < 0 else 0)
    out = bytearray()
    while n >= 64:
        out.append(63 + (n & 63))
        n >>= 6
    out.append(191 + n)
    return bytes(out)


def main():
    target = int(float(sys.argv[1]) * 1e6) if len(sys.argv) > 1 else 100_000_000
    rnd = random.Random(7)
    w = sys.stdout.buffer
    w.write(b"\x1bE\x1b%0BIN;SP1;PW0.35;\n")
    size = 0
    pen = 1
    chunk = []
    while size < target:
        pen = pen % 8 + 1
        run = [b"SP%d;PE<=" % pen, enc(rnd.randrange(0, 10000)), enc(rnd.randrange(0, 7500)), b"\n"]
        for _ in range(rnd.randrange(20, 200)):
            run.append(enc(rnd.randrange(-300, 300)))
            run.append(enc(rnd.randrange(-300, 300)))
            run.append(b"\n")
        run.append(b";\n")
        piece = b"".join(run)
        chunk.append(piece)
        size += len(piece)
        if len(chunk) > 1000:
            w.write(b"".join(chunk))
            chunk = []
    w.write(b"".join(chunk))
    w.write(b"\x1b%0A\x1bE")


main()
