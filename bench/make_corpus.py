#!/usr/bin/env python3
"""Writes a large base directory for timing vettrix.

    python3 bench/make_corpus.py DIRECTORY LINES [FILES] [--faults SHARE]

DIRECTORY receives kvra.ini (BASEPATH bases) and bases/ with FILES monthly base files
(default 12, months of 2025 and on, named by the mask mm_yyyy) holding LINES lines in all,
CR LF ended. Every session line carries writer version 10, so that every check runs. Without
--faults no line holds a fault: a run over the corpus must log nothing. With it, SHARE of all
lines (0.1: one in ten) are file lines with exactly one fault each, of five kinds in turn,
spread evenly; the number of them is printed as "faults N".
"""

import os
import random
import sys

AREAS = ["FIDONEWS", "NODELIST", "UTILS", "GAMES", "PICTURES", "SOURCES", "TEXTS", "MUSIC"]
WORDS = ["archive", "update", "weekly", "nodelist", "shareware", "utility", "version", "patch",
         "sources", "pictures", "for", "DOS", "OS/2", "the", "new", "fixed", "release", "docs"]
FILES_PER_SESSION = 24


# One fault each: the size, the origin address, the CRC missing, the description empty, the
# dupe sign.
def faulty_line(line, kind):
    fields = line.split('"')
    head, description, tail = fields[0], fields[1], fields[2].split()
    if kind == 0:
        tail[0] = "0"
    elif kind == 1:
        tail[1] = tail[1].split("/")[0]
    elif kind == 2:
        tail = tail[:3]
    elif kind == 3:
        description = ""
    else:
        tail = tail[:4] + ["-$X"]
    return '%s"%s" %s' % (head, description, " ".join(tail))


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


def write_base(path, month, year, lines, rng, faults):
    """Writes the base; faults holds the share of file lines to spoil, the share carried so far
    and the count written."""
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
                line = file_line(rng)
                faults["carried"] += faults["share"]
                if faults["carried"] >= 1:
                    faults["carried"] -= 1
                    line = faulty_line(line, faults["count"] % 5)
                    faults["count"] += 1
                chunk.append(line)
            written += 1
            if len(chunk) >= 4096:
                out.write(("\r\n".join(chunk) + "\r\n").encode("ascii"))
                chunk = []
        if chunk:
            out.write(("\r\n".join(chunk) + "\r\n").encode("ascii"))


def main():
    args = sys.argv[1:]
    share = None
    if len(args) >= 2 and args[-2] == "--faults":
        share = float(args[-1])
        args = args[:-2]
    if len(args) not in (2, 3) or (share is not None and not 0 < share < 0.9):
        sys.exit(__doc__)
    directory = args[0]
    lines = int(args[1])
    files = int(args[2]) if len(args) == 3 else 12
    # Session lines hold no fault here: the file lines take the whole share.
    faults = {"share": (share or 0) * (FILES_PER_SESSION + 1) / FILES_PER_SESSION,
              "carried": 0.0, "count": 0}
    rng = random.Random(1999)
    bases = os.path.join(directory, "bases")
    os.makedirs(bases, exist_ok=True)
    with open(os.path.join(directory, "kvra.ini"), "wb") as config:
        config.write(b"BASEPATH bases\r\n")
    for index in range(files):
        month = index % 12 + 1
        year = 2025 + index // 12
        part = lines // files + (1 if index < lines % files else 0)
        write_base(os.path.join(bases, "%02d_%04d.kvb" % (month, year)), month, year, part, rng,
                   faults)
    if share is not None:
        print("faults %d" % faults["count"])


if __name__ == "__main__":
    main()
