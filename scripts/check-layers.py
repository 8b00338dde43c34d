#!/usr/bin/env python3
"""Fails on an include that goes up the program's layers.

The program's modules, lowest first; a source may include headers of its own
module and of the modules below it, and `resources/`. Sources under a
module's `tests/` directory are test programs, which may link and include
the whole program, so they are not checked. The connection toolbox, the
stand-ins, the benchmarks and the shared test support are outside the
program's layers.
"""
import pathlib
import re
import sys

LAYERS = ["core", "wrx", "msgbase", "app", "compose", "spell", "online", "subscribe", "browser", "shell"]
RANK = {module: rank for rank, module in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/')

root = pathlib.Path(__file__).resolve().parent.parent
upward = []
for module in LAYERS:
    for source in sorted((root / module).rglob("*")):
        if source.suffix not in (".cpp", ".h") or "tests" in source.relative_to(root).parts:
            continue
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) == "resources":
                continue
            target = match.group(1)
            if RANK.get(target, len(LAYERS)) > RANK[module]:
                upward.append(f"{source.relative_to(root)}:{number}: {module} includes {line.split('#include')[1].strip()}")

for entry in upward:
    print(entry)
if upward:
    print(f"check-layers: {len(upward)} includes go upward ({' < '.join(LAYERS)})")
    sys.exit(1)
print("check-layers: no include goes upward")
