#!/usr/bin/env python3
"""Checks scripts/failed-tests.py on a ctest JUnit report it writes: a
GoogleTest program that ctest passed by its exit code alone, without the
framework's closing summary (a crashed process that still ended with 0),
counts as failed; one with the summary of every case passed does not; a
program outside the framework is judged by ctest alone; the loader's faults
stay apart from the other failures."""
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "failed-tests.py")
MAIN = "Running main() from gtest_main.cc\n"
SUMMARY = "[==========] 3 tests from 1 test suite ran. (5 ms total)\n[  PASSED  ] 3 tests.\n"

# name, ctest status, output, GoogleTest program?, what the script must say
CASES = [
    ("whole", "run", MAIN + SUMMARY, True, None),
    ("crashed_with_zero", "run", MAIN + "qemu: uncaught target signal 11 (Segmentation fault)\n", True, "other"),
    ("nothing_printed", "run", "", True, "other"),
    ("a_case_failed_yet_zero", "run", MAIN + SUMMARY + "[  FAILED  ] 1 test, listed below:\n", True, "other"),
    ("plain_program", "run", "ok\n", False, None),
    ("failed", "fail", MAIN + "boom\n", True, "other"),
    ("loader", "fail", "wine: Unhandled page fault on read access\n", True, "loader"),
]


def run(report, kind, names):
    out = subprocess.run([sys.executable, SCRIPT, report, kind, names], capture_output=True, text=True, check=True)
    return set(out.stdout.split())


def main():
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "report.xml")
        names = os.path.join(work, "gtest.txt")
        with open(report, "w") as f:
            f.write('<?xml version="1.0"?>\n<testsuite>\n')
            for name, status, out, _, _ in CASES:
                failure = '<failure message="Failed"/>' if status == "fail" else ""
                f.write(f'<testcase name="{name}" status="{status}">{failure}'
                        f'<system-out>{escape(out)}</system-out></testcase>\n')
            f.write("</testsuite>\n")
        with open(names, "w") as f:
            f.write("".join(name + "\n" for name, _, _, gtest, _ in CASES if gtest))
        failures = 0
        found = {kind: run(report, kind, names) for kind in ("loader", "other", "unfinished")}
        for name, status, _, _, expected in CASES:
            said = {kind for kind in ("loader", "other") if name in found[kind]}
            want = {expected} if expected else set()
            if said != want:
                print(f"FAILED: {name}: listed as {sorted(said)}, expected {sorted(want)}")
                failures += 1
            if (name in found["unfinished"]) != (status == "run" and expected == "other"):
                print(f"FAILED: {name}: unfinished is {name in found['unfinished']}")
                failures += 1
        print(f"failed-tests-test: {len(CASES)} cases, {failures} wrong")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
