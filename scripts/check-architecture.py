#!/usr/bin/env python3
"""Fails when a source file of the program is not named in ARCHITECTURE.md.

A file counts as named when its name (or its path below its module) stands in
backticks in its module's section, the part that starts at the module's
"### `dir/`" heading. Test sources are left out: each module's tests/ is
named as a whole.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = re.compile(r"\.(cpp|h|c|rc)$")


def tracked_files():
    out = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True, check=True).stdout
    return [p for p in out.splitlines() if SOURCE.search(p)]


def sections(text):
    """Maps each module heading's directory to the backticked names of its section."""
    result = {}
    current = None
    for line in text.splitlines():
        heading = re.match(r"^###\s+`([^`]+)/`", line)
        if heading:
            current = heading.group(1)
            result.setdefault(current, set())
            continue
        if line.startswith("## "):
            current = None
            continue
        if current is not None:
            result[current].update(re.findall(r"`([^`]+)`", line))
    return result


def module_of(path, modules):
    """The longest module heading that holds path."""
    best = None
    for m in modules:
        if path.startswith(m + "/") and (best is None or len(m) > len(best)):
            best = m
    return best


def main():
    with open(os.path.join(ROOT, "ARCHITECTURE.md"), encoding="utf-8") as f:
        named = sections(f.read())
    missing = []
    for path in tracked_files():
        if "/tests/" in path or (path.startswith("tests/") and not path.startswith(("tests/support/", "tests/fuzz/"))):
            continue
        module = module_of(path, named)
        if module is None:
            missing.append((path, "no section for its directory"))
            continue
        below = path[len(module) + 1:]
        names = named[module]
        if below in names or os.path.basename(path) in names:
            continue
        missing.append((path, "not named in the `%s/` section" % module))
    for path, why in missing:
        print("%s: %s" % (path, why))
    if missing:
        print("%d source files are not named in ARCHITECTURE.md" % len(missing))
        return 1
    print("every source file is named in ARCHITECTURE.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
