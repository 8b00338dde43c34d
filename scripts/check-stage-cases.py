#!/usr/bin/env python3
"""Checks that every case a line of tests/i686-stage.txt names with "cases="
still exists: a pattern that matches no GoogleTest case in the sources runs
nothing (or, after "-", leaves nothing out), and the stage still passes.

Usage: check-stage-cases.py [STAGE-FILE [SOURCE-ROOT]]
"""
import fnmatch
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CASE = re.compile(r"\bTEST(?:_F|_P)?\(\s*(\w+)\s*,\s*(\w+)\s*\)")
SKIP_DIRS = {"build", ".git"}


def cases_in(root):
    found = set()
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS]
        for name in files:
            if name.endswith((".cpp", ".cc", ".h")):
                with open(os.path.join(top, name), errors="replace") as source:
                    found.update(f"{suite}.{case}" for suite, case in CASE.findall(source.read()))
    return found


def stale_patterns(stage_lines, known):
    """Yields (program, pattern) for each pattern that matches no known case."""
    for line in stage_lines:
        words = line.split()
        if not words or words[0].startswith("#") or len(words) < 2 or not words[1].startswith("cases="):
            continue
        positive, _, negative = words[1][len("cases="):].partition("-")
        for pattern in (positive.split(":") + negative.split(":")):
            if pattern and pattern != "*" and not fnmatch.filter(known, pattern):
                yield words[0], pattern


def main(stage=os.path.join(ROOT, "tests", "i686-stage.txt"), root=ROOT):
    with open(stage) as lines:
        stale = list(stale_patterns(lines, cases_in(root)))
    for program, pattern in stale:
        print(f"{stage}: {program}: no case matches {pattern}")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
