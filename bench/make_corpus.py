#!/usr/bin/env python3
"""Writes a large valid base directory for timing vettrix.

    python3 bench/make_corpus.py DIRECTORY LINES [FILES]

DIRECTORY receives kvra.ini (BASEPATH bases) and bases/ with FILES monthly base files
(default 12, months of 2025 and on, named by the mask mm_yyyy) holding LINES lines in all,
CR LF ended. Every session line carries writer version 10, so that every check runs, and no
line holds a fault: a run over the corpus must log nothing.
"""

import os
import random
import sys

AREAS = ["FIDONEWS", "NODELIST", "UTILS", "GAMES", "PICTURES", "SOURCES", "TEXTS", "MUSIC"]
WORDS = ["archive", "update", "weekly", "nodelist", "shareware", "utility", "version", "patch",
         "sources", "pictures", "for", "DOS", "OS/2", "the", "new", "fixed", "release", "docs"]
FILES_PER_SESSION = 24


def file_line(rng):
    area = rng.choice(AREAS)
    name = "%s%03d.%s" % (rng.choice(["fn", "nl", "ut", "gm", "pic", "src"]),
                          rng.randrange(1000), rng.choice(["zip", "arj", "rar", "lzh"]))
    words = rng.randrange(3, 9)
    description = " ".join(rng.choice(WORDS) for _ in range(words))
    size = rng.randrange(1, 4_000_000)
    origin = "%d:%d/%d" % (rng.randrange(1, 7), rng.randrange(1, 6000), rng.randrange(1, 999))
    sender = origin + ".%d" % rng.randrange(1, 99) if rng.random() < 0.5 else origin
    crc = "%08X" % rng.randrange(1 << 32)
    dupe = " -$D" if rng.random() < 0.1 else ""
    return '%-8s %s "%s" %d %s %s %s%s' % (area, name, description, size, origin, sender, crc,
                                          dupe)


def write_base(path, month, year, lines, rng):
    days = 28
    sessions = max(1, (lines + FILES_PER_SESSION) // (FILES_PER_SESSION + 1))
    with open(path, "wb", buffering=1 << 20) as out:
        written = 0
        session = 0
        chunk = []
        while written < lines:
            if written % (FILES_PER_SESSION + 1) == 0:
                # Dates never go back: the sessions spread over the month in order.
                day = 1 + session * days // sessions
                seconds = (session * 7919) % 86400
                chunk.append("------ %02d-%02d-%04d %02d:%02d:%02d KV10" % (
                    day, month, year, seconds // 3600, seconds // 60 % 60, seconds % 60))
                session += 1
            else:
                chunk.append(file_line(rng))
            written += 1
            if len(chunk) >= 4096:
                out.write(("\r\n".join(chunk) + "\r\n").encode("ascii"))
                chunk = []
        if chunk:
            out.write(("\r\n".join(chunk) + "\r\n").encode("ascii"))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    directory = sys.argv[1]
    lines = int(sys.argv[2])
    files = int(sys.argv[3]) if len(sys.argv) == 4 else 12
    rng = random.Random(1999)
    bases = os.path.join(directory, "bases")
    os.makedirs(bases, exist_ok=True)
    with open(os.path.join(directory, "kvra.ini"), "wb") as config:
        config.write(b"BASEPATH bases\r\n")
    for index in range(files):
        month = index % 12 + 1
        year = 2025 + index // 12
        share = lines // files + (1 if index < lines % files else 0)
        write_base(os.path.join(bases, "%02d_%04d.kvb" % (month, year)), month, year, share, rng)


if __name__ == "__main__":
    main()
