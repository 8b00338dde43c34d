#!/usr/bin/env python3
"""Lists the failed tests of a ctest JUnit report, one a line.

Usage: failed-tests.py REPORT loader|other

"loader" lists the tests that died in Wine's own loader before their code ran:
the output shows an unhandled fault and not the line the test framework
prints first, or the Linux loader stopped a process under the emulator.
"other" lists every other failure.
"""
import sys
import xml.etree.ElementTree as ElementTree


def main(report, kind):
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        if case.get("status") not in ("fail", "failed") and case.find("failure") is None:
            continue
        out = "".join(node.text or "" for node in case.iter("system-out"))
        loader = "Unhandled " in out and "Running main() from" not in out
        # Under the user-mode emulator the Linux loader's own check now and
        # then stops a 32-bit process as it loads a library.
        loader = loader or "Inconsistency detected by ld.so" in out
        if loader == (kind == "loader"):
            print(case.get("name"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
