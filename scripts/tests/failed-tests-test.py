#!/usr/bin/env python3
"""Checks scripts/failed-tests.py on a ctest JUnit report it writes: a
GoogleTest program that ctest passed by its exit code alone, without the
framework's closing summary (a crashed process that still ended with 0),
counts as failed, and so do one whose filter matched no case (unless its
cases skipped themselves) and an engine stand-in's run without its closing
line of no step failed; one with the summary of every case passed does not; a
program outside the framework is judged by ctest alone; the loader's faults
stay apart from the other failures, and so does a GoogleTest program that
failed before the framework's first line."""
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "failed-tests.py")
MAIN = "Running main() from gtest_main.cc\n"
SUMMARY = "[==========] 3 tests from 1 test suite ran. (5 ms total)\n[  PASSED  ] 3 tests.\n"

ENGINE = "connect 1 ok\n"
# name, ctest status, output, GoogleTest program (or "engine")?, what the script must say
CASES = [
    ("whole", "run", MAIN + SUMMARY, True, None),
    ("crashed_with_zero", "run", MAIN + "qemu: uncaught target signal 11 (Segmentation fault)\n", True, "other"),
    ("nothing_printed", "run", "", True, "other"),
    ("a_case_failed_yet_zero", "run", MAIN + SUMMARY + "[  FAILED  ] 1 test, listed below:\n", True, "other"),
    ("plain_program", "run", "ok\n", False, None),
    ("filter_matched_nothing", "run", MAIN + "[==========] 0 tests from 0 test suites ran. (0 ms total)\n"
     "[  PASSED  ] 0 tests.\n", True, "other"),
    ("every_case_skipped", "run", MAIN + "[==========] 2 tests from 1 test suite ran. (3 ms total)\n"
     "[  PASSED  ] 0 tests.\n[  SKIPPED ] 2 tests, listed below:\n", True, None),
    ("unlisted_slice_crashed", "run", MAIN + "wine: Unhandled page fault\n", False, "other"),
    ("unlisted_slice_whole", "run", MAIN + SUMMARY, False, None),
    ("engine_whole", "run", ENGINE + "0 failed, 2 keep-alive notices\n", "engine", None),
    ("engine_crashed_with_zero", "run", ENGINE, "engine", "other"),
    ("engine_a_step_failed_yet_zero", "run", ENGINE + "FAIL x\n1 failed, 0 keep-alive notices\n", "engine", "other"),
    ("failed", "fail", MAIN + "boom\n", True, "other"),
    ("loader", "fail", "wine: Unhandled page fault on read access\n", True, "loader"),
    ("never_started", "fail", "", True, "loader"),
    ("never_started_said_why", "fail", "wine: could not load kernel32.dll, status c0000135\n", True, "loader"),
    ("failed_after_main_said_nothing_more", "fail", MAIN, True, "other"),
    ("plain_program_failed_silently", "fail", "", False, "other"),
    ("engine_failed_silently", "fail", "", "engine", "other"),
]


def run(report, kind, names, engines):
    out = subprocess.run([sys.executable, SCRIPT, report, kind, names, engines], capture_output=True, text=True,
                         check=True)
    return set(out.stdout.split())


def main():
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "report.xml")
        names = os.path.join(work, "gtest.txt")
        engines = os.path.join(work, "engine.txt")
        with open(report, "w") as f:
            f.write('<?xml version="1.0"?>\n<testsuite>\n')
            for name, status, out, _, _ in CASES:
                failure = '<failure message="Failed"/>' if status == "fail" else ""
                f.write(f'<testcase name="{name}" status="{status}">{failure}'
                        f'<system-out>{escape(out)}</system-out></testcase>\n')
            f.write("</testsuite>\n")
        with open(names, "w") as f:
            f.write("".join(name + "\n" for name, _, _, kind, _ in CASES if kind is True))
        with open(engines, "w") as f:
            f.write("".join(name + "\n" for name, _, _, kind, _ in CASES if kind == "engine"))
        failures = 0
        found = {kind: run(report, kind, names, engines) for kind in ("loader", "other", "unfinished")}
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
