#!/usr/bin/env python3
"""Fails when the module READMEs or SEAMS.md no longer match the tree.

- Every source file of the program is named in its module's README.md (the
  page beside the module whose heading is "# `dir/`"): its name, or its path
  below the module, stands in backticks there. Test sources are left out:
  each module's tests/ is named as a whole.
- SEAMS.md lists exactly the hook tables the program's audit walks
  (shell/tests/hook_audit_tables_win32.cpp), one "- `g_table`" line each.
- No line of these pages or DECISIONS.md is over 400 characters.

`--seams` prints the table lines as the audit gives them, for SEAMS.md.
"""
import os
import pathlib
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


def module_pages():
    """Maps each module's directory to the backticked names of its README.md."""
    result = {}
    for depth in ("*/README.md", "*/*/README.md"):
        for page in sorted(pathlib.Path(ROOT).glob(depth)):
            if page.parts[-2].startswith(".") or page.relative_to(ROOT).parts[0].startswith(("build", ".")):
                continue
            text = page.read_text(encoding="utf-8")
            heading = re.match(r"#\s+`([^`]+)/`", text)
            if heading and heading.group(1) == page.parent.relative_to(ROOT).as_posix():
                result[heading.group(1)] = set(re.findall(r"`([^`]+)`", text))
    return result


def module_of(path, modules):
    """The longest module heading that holds path."""
    best = None
    for m in modules:
        if path.startswith(m + "/") and (best is None or len(m) > len(best)):
            best = m
    return best


AUDIT = os.path.join("shell", "tests", "hook_audit_tables_win32.cpp")
LONGEST_LINE = 400


def audited_tables():
    """The audit's tables in its order: name -> header, member count, kept defaults."""
    with open(os.path.join(ROOT, AUDIT), encoding="utf-8") as f:
        text = f.read()
    tables = {}
    header = None
    for line in text.splitlines():
        comment = re.match(r"^\s*// (\w[\w/]*\.h)$", line)
        if comment:
            header = comment.group(1)
        ops = re.match(r"^#define (\w+)_MEMBER\(.*HOOK\((g_\w+),", line)
        if ops:
            tables.setdefault(ops.group(2), {"header": "app/%s_ops.h" % ops.group(1).lower(), "members": None,
                                            "kept": []})
            continue
        hook = re.match(r"^\s*HOOK\((g_\w+), \w+, (\w+)\),", line)
        if hook:
            entry = tables.setdefault(hook.group(1), {"header": header, "members": 0, "kept": []})
            entry["members"] += 1
    for table, member, reason in re.findall(r'\{"(g_\w+)", "([^"]+)", "((?:[^"\\]|\\.)*)"\}', text):
        if table in tables:
            tables[table]["kept"].append((member, reason.replace('\\"', '"')))
    return tables


def seams_lines(tables):
    lines = []
    for name, entry in tables.items():
        count = ("the members of its X-macro lists" if entry["members"] is None else
                 "%d member%s" % (entry["members"], "" if entry["members"] == 1 else "s"))
        line = "- `%s` (`%s`): %s" % (name, entry["header"], count)
        # Members kept for one reason share it, so a line stays readable.
        grouped = []
        for member, reason in entry["kept"]:
            if grouped and grouped[-1][1] == reason:
                grouped[-1][0].append(member)
            else:
                grouped.append(([member], reason))
        kept = ["%s: %s" % (", ".join("`%s`" % m for m in members), r) for members, r in grouped]
        if kept:
            line += "; kept at the default by design: " + "; ".join(kept)
        lines.append(line + ".")
    return lines


def check_seams(tables):
    """Problems of SEAMS.md against the audit's list."""
    path = os.path.join(ROOT, "SEAMS.md")
    if not os.path.exists(path):
        return ["SEAMS.md: missing"]
    with open(path, encoding="utf-8") as f:
        listed = re.findall(r"^- `(g_\w+)`", f.read(), re.M)
    problems = ["SEAMS.md: `%s` is walked by the audit but not listed" % t for t in tables if t not in listed]
    problems += ["SEAMS.md: `%s` is listed but the audit does not walk it" % t for t in listed if t not in tables]
    problems += ["SEAMS.md: `%s` is listed twice" % t for t in sorted(set(listed)) if listed.count(t) > 1]
    return problems


def long_lines(page):
    path = os.path.join(ROOT, page)
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return ["%s:%d: %d characters, over %d" % (page, n, len(line.rstrip("\n")), LONGEST_LINE)
                for n, line in enumerate(f, 1) if len(line.rstrip("\n")) > LONGEST_LINE]


def main():
    tables = audited_tables()
    if sys.argv[1:] == ["--seams"]:
        print("\n".join(seams_lines(tables)))
        return 0
    problems = check_seams(tables) + long_lines("ARCHITECTURE.md") + long_lines("SEAMS.md") + long_lines("DECISIONS.md")
    for problem in problems:
        print(problem)
    with open(os.path.join(ROOT, "ARCHITECTURE.md"), encoding="utf-8") as f:
        named = sections(f.read())
    named.update(module_pages())
    missing = []
    for path in tracked_files():
        if "/tests/" in path or (path.startswith("tests/") and not path.startswith(("tests/support/", "tests/fuzz/"))):
            continue
        module = module_of(path, named)
        if module is None:
            missing.append((path, "no README.md for its module"))
            continue
        below = path[len(module) + 1:]
        names = named[module]
        if below in names or os.path.basename(path) in names:
            continue
        missing.append((path, "not named in `%s/README.md`" % module))
    for path, why in missing:
        print("%s: %s" % (path, why))
    if missing:
        print("%d source files are not named in their module's README.md" % len(missing))
    if missing or problems:
        return 1
    print("every source file is named in its module's README.md; SEAMS.md lists the audit's %d tables" % len(tables))
    return 0


if __name__ == "__main__":
    sys.exit(main())
