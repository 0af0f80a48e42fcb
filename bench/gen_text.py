#!/usr/bin/env python3
"""Writes a large plain text file to standard output: numbered lines of up
to 100 characters with tabs, as a long listing looks, with a form feed
after every 5000 lines (so that about 20 MB, the default size, stays
within the 99 pages that a conversion can select; first argument:
megabytes)."""
import random
import sys

WORDS = ("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike "
         "november oscar papa quebec romeo sierra tango uniform victor whiskey xray yankee "
         "zulu 0 1 2 3 4 5 6 7 8 9 10 100 1000 + - = / * ( ) : , .").split()


def main():
    target = int(float(sys.argv[1]) * 1e6) if len(sys.argv) > 1 else 20_000_000
    rnd = random.Random(11)
    w = sys.stdout.buffer
    size = 0
    line = 0
    out = []
    while size < target:
        line += 1
        words = []
        length = 0
        limit = rnd.randrange(20, 100)
        while length < limit:
            word = rnd.choice(WORDS)
            words.append(word)
            length += len(word) + 1
        text = " ".join(words)
        if line % 7 == 0:
            text = text.replace(" ", "\t", 2)
        s = "%06d %s\n" % (line, text)
        if line % 5000 == 0:
            s += "\f"
        b = s.encode("ascii")
        out.append(b)
        size += len(b)
        if len(out) >= 4096:
            w.write(b"".join(out))
            out = []
    w.write(b"".join(out))


if __name__ == "__main__":
    main()
