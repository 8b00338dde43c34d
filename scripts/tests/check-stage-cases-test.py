#!/usr/bin/env python3
"""Checks scripts/check-stage-cases.py on a small tree: a stage line whose
"cases=" names a case that exists passes; one whose positive or "-" pattern
matches no case is reported, by program and pattern."""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check-stage-cases.py")
SOURCE = """
TEST(Files, ReadsItsRecords) {}
TEST_F(Window,
       ClosesOnEscape) {}
"""
STAGE = """# a comment naming cases=Nothing.Here
whole_program                      why
good cases=Files.*:Window.ClosesOnEscape   why
renamed cases=Window.ClosesOnEnter   why
left_out cases=*-Files.ReadsItsRecord:Window.*   why
"""
WANT = {"renamed: no case matches Window.ClosesOnEnter", "left_out: no case matches Files.ReadsItsRecord"}


def main():
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "mod", "tests"))
        with open(os.path.join(root, "mod", "tests", "a_test.cpp"), "w") as f:
            f.write(SOURCE)
        stage = os.path.join(root, "stage.txt")
        with open(stage, "w") as f:
            f.write(STAGE)
        run = subprocess.run([sys.executable, SCRIPT, stage, root], capture_output=True, text=True)
        said = {line.split(": ", 1)[1] for line in run.stdout.splitlines()}
        wrong = said != WANT or run.returncode != 1
        if wrong:
            print(f"FAILED: said {sorted(said)} (exit {run.returncode}), expected {sorted(WANT)} (exit 1)")
        print(f"check-stage-cases-test: {'1 wrong' if wrong else 'all right'}")
        return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
