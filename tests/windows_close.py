#!/usr/bin/env python3
"""Compare two text files that may differ only in the last places of their numbers.

    windows_close.py A B

Each line is split into numbers and the text between them. The text must be the
same; a number must be the same or within the rounding of a float carried
through a run (a relative difference of 1e-5), or, written with at most one
decimal (a coordinate of a figure), within 0.1 of the other. Prints how many
numbers differ and the largest difference; exit status 0 when all are within
that, 1 otherwise (with the first line that is not)."""
import re
import sys

NUMBER = re.compile(rb"-?\d+(?:\.\d+)?(?:e[-+]?\d+)?")


def split(line):
    parts, numbers, at = [], [], 0
    for m in NUMBER.finditer(line):
        parts.append(line[at:m.start()])
        numbers.append(m.group())
        at = m.end()
    parts.append(line[at:])
    return parts, numbers


def decimals(text):
    return len(text.split(b".")[1].split(b"e")[0]) if b"." in text else 0


def close(a, b):
    x, y = float(a), float(b)
    if abs(x - y) <= 1e-5 * max(abs(x), abs(y)):
        return True
    return max(decimals(a), decimals(b)) <= 1 and abs(x - y) <= 0.1 + 1e-9


def main():
    a = open(sys.argv[1], "rb").read().split(b"\n")
    b = open(sys.argv[2], "rb").read().split(b"\n")
    if len(a) != len(b):
        print("%d lines against %d" % (len(a), len(b)))
        return 1
    differing, largest = 0, 0.0
    for number, (la, lb) in enumerate(zip(a, b), 1):
        if la == lb:
            continue
        pa, na = split(la)
        pb, nb = split(lb)
        if pa != pb or len(na) != len(nb) or not all(close(x, y) for x, y in zip(na, nb)):
            print("line %d: %r against %r" % (number, la[:200], lb[:200]))
            return 1
        for x, y in zip(na, nb):
            if x != y:
                differing += 1
                largest = max(largest, abs(float(x) - float(y)) / max(abs(float(x)), abs(float(y))))
    print("%d numbers differ in their last places (largest relative difference %.1e)" % (differing, largest))
    return 0


if __name__ == "__main__":
    sys.exit(main())
