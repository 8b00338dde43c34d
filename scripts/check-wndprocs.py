#!/usr/bin/env python3
"""Fails on a window procedure a reader cannot take in at a glance.

Every window, dialog and subclass procedure (a function taking HWND, UINT,
WPARAM, LPARAM, perhaps after the window's state, and giving LRESULT,
INT_PTR, BOOL or UINT_PTR) that looks at its message does so in a `switch` whose cases each call one named function,
or do their work in at most three lines. Blank lines, comments and lines of
braces alone are not counted, nor the lines a wrapped statement runs on to.
A procedure that only hands its message on (to a guard, CallWindowProc or
DefWindowProc) needs no switch, and one test before the switch (a hook
that every message but one goes through) is allowed. Tests, tools and benchmarks are not checked.

    check-wndprocs.py [--list] [module ...]

With module directories (`shell`, `standins/wrxview`) only those are checked.
--list prints how many procedures each module has and how many of them fail.
Exits 1 when a procedure fails.
"""
import pathlib
import re
import sys

LONGEST_CASE = 3
SKIPPED = {"tests", "tools", "bench", "build", "scripts", "cmake", "resources"}
RESULTS = r"(?:LRESULT|INT_PTR|BOOL|UINT_PTR)"
PROCEDURE = re.compile(
    r"\b" + RESULTS + r"\s+(?:(?:CALLBACK|WINAPI|APIENTRY|__stdcall)\s+)?([A-Za-z_][\w:]*)\s*"
    r"\((?:\s*[A-Za-z_][\w:]*\s*[\*&]\s*\w*\s*,)?\s*HWND\s*(\w*)\s*,\s*UINT\s*(\w*)\s*,\s*WPARAM\s*(\w*)\s*,\s*LPARAM\s*(\w*)\s*\)\s*\{")
LABEL = re.compile(r"\b(?:case\s+((?:[^:;{}]|::)+?)|default)\s*:(?!:)")
# A physical line that ends with one of these goes on into the next one.
RUNS_ON = tuple(",(+-*/%=&|?<>!^[")
GOES_ON = ("&&", "||", "+", "-", "?", ":", ".", "->", ")", "<<", ">>", "*", "/", "==", "!=")


def blank_out(text):
    """The source with comments, string and character literals turned into
    spaces (newlines kept), so lines and offsets still match the file."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
        elif c in "\"'":
            if c == '"' and i > 0 and text[i - 1] == "R":
                close = text.find("(", i)
                end = text.find(")" + text[i + 1:close] + '"', close)
                end = n if end < 0 else end + len(text[i + 1:close]) + 2
            else:
                end = i + 1
                while end < n and text[end] != c and text[end] != "\n":
                    end += 2 if text[end] == "\\" else 1
                end = min(end + 1, n)
            for k in range(i + 1, end - 1):
                if out[k] != "\n":
                    out[k] = " "
            i = end
            continue
        else:
            i += 1
            continue
        for k in range(i, end):
            if out[k] != "\n":
                out[k] = " "
        i = end
    return "".join(out)


def closing(text, opening):
    """The offset of the brace that closes the one at `opening`."""
    depth = 0
    for at in range(opening, len(text)):
        if text[at] == "{":
            depth += 1
        elif text[at] == "}":
            depth -= 1
            if depth == 0:
                return at
    return len(text) - 1


def statement_lines(body):
    """How many lines a case body takes, counting a wrapped statement once."""
    count, previous = 0, ""
    for line in body.splitlines():
        line = line.strip()
        if not line or not line.strip("{};"):
            continue
        if previous and (previous.endswith(RUNS_ON) or line.startswith(GOES_ON)):
            previous = line
            continue
        count += 1
        previous = line
    return count


def top_labels(text, start, end):
    """Labels directly inside the switch body text[start:end]."""
    labels, depth, at = [], 0, start
    while at < end:
        c = text[at]
        if c in "{(":
            depth += 1
        elif c in "})":
            depth -= 1
        elif depth == 0 and c in "cd" and (at == 0 or not (text[at - 1].isalnum() or text[at - 1] == "_")):
            match = LABEL.match(text, at)
            if match:
                labels.append((match.start(), match.end(), (match.group(1) or "default").strip()))
                at = match.end()
                continue
        at += 1
    return labels


def check_procedure(text, name, message, body_start, body_end, line_of):
    """The faults of one procedure, as (line, text)."""
    faults = []
    body = text[body_start:body_end]
    uses = re.compile(r"\b" + re.escape(message) + r"\b")
    compared = re.compile(r"(?:\b" + re.escape(message) + r"\s*(?:==|!=|<=|>=|<(?!<)|>(?!>))|"
                          r"(?:==|!=|<=|>=)\s*" + re.escape(message) + r"\b)")
    switches = [m for m in re.finditer(r"\bswitch\s*\(\s*" + re.escape(message) + r"\s*\)\s*\{", body)]
    inside = []
    for switch in switches:
        opening = body_start + switch.end() - 1
        shut = closing(text, opening)
        inside.append((opening, shut))
        labels = top_labels(text, opening + 1, shut)
        for index, (label_start, label_end, label) in enumerate(labels):
            stop = labels[index + 1][0] if index + 1 < len(labels) else shut
            lines = statement_lines(text[label_end:stop])
            if lines > LONGEST_CASE:
                faults.append((line_of(label_start), f"{name}: case {label} runs {lines} lines inline"))
    outside = [m for m in compared.finditer(body)
               if not any(o < body_start + m.start() < s for o, s in inside)]
    if not switches and outside:
        faults.append((line_of(body_start), f"{name}: no switch on {message}"))
    elif len(outside) > 1:
        faults.append((line_of(body_start + outside[0].start()),
                       f"{name}: tests {message} {len(outside)} times outside its switch"))
    elif not switches and uses.search(body) and not re.search(r"\b" + re.escape(message) + r"\s*[,)]", body):
        faults.append((line_of(body_start), f"{name}: no switch on {message}"))
    return faults


def procedures(path):
    """(name, line, faults) for each procedure defined in the file."""
    text = blank_out(path.read_text(errors="replace"))
    starts = [0] + [m.end() for m in re.finditer("\n", text)]

    def line_of(offset):
        low, high = 0, len(starts) - 1
        while low < high:
            middle = (low + high + 1) // 2
            if starts[middle] <= offset:
                low = middle
            else:
                high = middle - 1
        return low + 1

    found = []
    for match in PROCEDURE.finditer(text):
        name, message = match.group(1), match.group(3)
        opening = match.end() - 1
        shut = closing(text, opening)
        faults = check_procedure(text, name, message, opening + 1, shut, line_of) if message else []
        found.append((name, line_of(match.start()), faults))
    return found


def production_sources(root, scopes):
    for scope in scopes:
        base = root / scope
        for source in sorted(base.rglob("*")):
            parts = source.relative_to(root).parts
            if source.suffix in (".cpp", ".h") and not SKIPPED.intersection(parts) and \
                    not parts[0].startswith("build"):
                yield source


def main(arguments):
    listing = "--list" in arguments
    scopes = [a.rstrip("/") for a in arguments if a != "--list"]
    root = pathlib.Path(__file__).resolve().parent.parent
    if not scopes:
        scopes = sorted(p.name for p in root.iterdir()
                        if p.is_dir() and not p.name.startswith((".", "build")) and p.name not in SKIPPED)
    for scope in scopes:
        if not (root / scope).is_dir():
            print(f"check-wndprocs: no module directory {scope}")
            return 2
    per_module, listed = {}, []
    for source in production_sources(root, scopes):
        relative = source.relative_to(root)
        module = relative.parts[0]
        if module == "standins" and len(relative.parts) > 2:
            module = "/".join(relative.parts[:2])
        counts = per_module.setdefault(module, [0, 0, 0])
        for name, line, faults in procedures(source):
            counts[0] += 1
            counts[1] += bool(faults)
            counts[2] += len(faults)
            listed.extend(f"{relative}:{at}: {fault}" for at, fault in faults)
    if listing:
        for module, (total, failing, faults) in sorted(per_module.items()):
            if total:
                print(f"{module}: {total} procedures, {failing} to convert ({faults} faults)")
    else:
        for entry in listed:
            print(entry)
    total = sum(c[0] for c in per_module.values())
    failing = sum(c[1] for c in per_module.values())
    if failing:
        print(f"check-wndprocs: {failing} of {total} window procedures need a switch of short cases")
        return 1
    print(f"check-wndprocs: all {total} window procedures are a switch of short cases")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
