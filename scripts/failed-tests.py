#!/usr/bin/env python3
"""Lists the failed tests of a ctest JUnit report, one a line.

Usage: failed-tests.py REPORT loader|other|unfinished [GTEST-NAMES [ENGINE-NAMES]]

"loader" lists the tests that died in Wine's own loader before their code ran:
the output shows an unhandled fault and not the line the test framework
prints first, or the Linux loader stopped a process under the emulator, or a
GoogleTest program failed without that first line at all (its process never
got as far as the program: on a loaded machine a start under the emulator now
and then fails within milliseconds). "other" lists every other failure.

GTEST-NAMES is a file naming the GoogleTest programs, one a line. Such a
program failed unless its output closes with the framework's summary of
every case passed, whatever its exit code: a process that crashed may still
end with 0 (under the user-mode emulator it often does); one whose filter
matched no case ran nothing and fails too. "unfinished" lists
the ones ctest counted as passed for their exit code alone.

ENGINE-NAMES names the runs of the engine stand-in (standins/enginetest): the
same holds for them, whose closing line counts the script's failed steps.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

# The framework's last lines: "[  PASSED  ] N tests." and, when any case
# failed, "[  FAILED  ] ..." after it.
PASSED = re.compile(r"^\[  PASSED  \] \d+ tests?\.$", re.MULTILINE)
# A filter that matches no case runs nothing and still closes with the
# summary: unless the cases skipped themselves, that is no pass either.
NONE_RAN = re.compile(r"^\[  PASSED  \] 0 tests\.$", re.MULTILINE)
SKIPPED = re.compile(r"^\[  SKIPPED \] ", re.MULTILINE)
FAILED = re.compile(r"^\[  FAILED  \] ", re.MULTILINE)
MAIN = "Running main() from"
ENGINE_CLOSING = re.compile(r"^0 failed, \d+ keep-alive notices\s*$", re.MULTILINE)


def output(case):
    return "".join(node.text or "" for node in case.iter("system-out"))


def unfinished(case, gtest, engine):
    if case.get("status") != "run" or case.find("failure") is not None:
        return False
    out = output(case)
    if case.get("name") in engine:
        return not ENGINE_CLOSING.search(out)
    # A program the list misses (a slice of one run by a bare add_test) is
    # still known by the line the framework's main prints first.
    if case.get("name") not in gtest and MAIN not in out:
        return False
    if NONE_RAN.search(out) and not SKIPPED.search(out):
        return True
    return not PASSED.search(out) or bool(FAILED.search(out))


def names(path):
    if not path:
        return set()
    with open(path) as lines:
        return {line.strip() for line in lines if line.strip()}


def main(report, kind, gtest_names=None, engine_names=None):
    gtest, engine = names(gtest_names), names(engine_names)
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        if unfinished(case, gtest, engine):
            if kind in ("unfinished", "other"):
                print(case.get("name"))
            continue
        if kind == "unfinished":
            continue
        if case.get("status") not in ("fail", "failed") and case.find("failure") is None:
            continue
        out = output(case)
        loader = "Unhandled " in out and MAIN not in out
        # Under the user-mode emulator the Linux loader's own check now and
        # then stops a 32-bit process as it loads a library.
        loader = loader or "Inconsistency detected by ld.so" in out
        # The framework's main prints its line, flushed, before any case runs.
        loader = loader or (case.get("name") in gtest and MAIN not in out)
        if loader == (kind == "loader"):
            print(case.get("name"))


if __name__ == "__main__":
    main(*sys.argv[1:5])
