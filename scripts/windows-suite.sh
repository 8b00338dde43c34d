#!/usr/bin/env bash
# Runs the Windows tests of one build tree under Wine (scripts/wine-env.sh)
# and writes <log-dir>/<name>.txt, whose last line counts them as ctest does.
# Wine itself now and then faults while starting a process on a loaded machine
# (a page fault inside its own loader before the test's code runs, or a start
# that fails at once without a line of the test's own): only tests that died
# that way run once more, alone, with what the first run printed, and are listed in
# <log-dir>/<name>-second-run.txt; any other failure fails the run at once, as
# does a second loader fault. A GoogleTest program (label gtest) passes only
# when its output closes with the framework's summary of every case passed,
# and a run of the engine stand-in (label engine) only with its closing line
# of no step failed: a crashed process may still end with 0. The print queue, when wanted, is
# started first.
# Usage: bash scripts/windows-suite.sh <preset> <log-dir> <name> [ctest arguments...]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=$1 log=$2 name=$3
shift 3
source "$root/scripts/wine-env.sh" "$root/build/$preset"
trap pelmora_wine_stop EXIT
# The program traces to debug.txt at the root of its current drive (Wine's
# z:, the machine's root), which every run on the machine shares; past 5 MB
# the program asks at start whether to erase it, which the program tests do
# not expect. Each run starts it afresh; of slots running side by side
# (scripts/i686-stage.sh) only the first, which starts before the others,
# so that no slot erases it under another's test reading what it traced.
_pl_root=$(readlink -f "$WINEPREFIX/dosdevices/z:" 2>/dev/null || echo /)
if [ "${PELMORA_WINE_SLOT:-1}" = 1 ]; then rm -f "${_pl_root%/}/debug.txt" 2>/dev/null || true; fi

: >"$log/$name-second-run.txt"
ctest --preset "$preset" -N -L '^gtest$' | sed -n 's/^ *Test *#[0-9]*: //p' >"$log/$name-gtest.txt"
ctest --preset "$preset" -N -L '^engine$' | sed -n 's/^ *Test *#[0-9]*: //p' >"$log/$name-engine.txt"
# The whole output goes into the report, its head and its closing summary.
whole=(--test-output-size-passed 1048576 --test-output-size-failed 1048576 --test-output-truncation middle)
ctest --preset "$preset" --output-junit "$log/$name.xml" "${whole[@]}" "$@" 2>&1 | tee "$log/$name.txt"
rc=${PIPESTATUS[0]}
python3 "$root/scripts/failed-tests.py" "$log/$name.xml" unfinished "$log/$name-gtest.txt" "$log/$name-engine.txt" >"$log/$name-unfinished.txt" ||
  echo "(no report)" >"$log/$name-unfinished.txt"
if [ -s "$log/$name-unfinished.txt" ]; then
  echo "test: these ended without the test framework's closing summary (a crash), and count as failed:"
  sed 's/^/  /' "$log/$name-unfinished.txt"
  rc=1
fi
[ "$rc" -eq 0 ] && exit 0

python3 "$root/scripts/failed-tests.py" "$log/$name.xml" loader "$log/$name-gtest.txt" "$log/$name-engine.txt" >"$log/$name-loader.txt" || : >"$log/$name-loader.txt"
python3 "$root/scripts/failed-tests.py" "$log/$name.xml" other "$log/$name-gtest.txt" "$log/$name-engine.txt" >"$log/$name-other.txt" || echo "(no report)" >"$log/$name-other.txt"
total_first=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log/$name.txt" | tail -1)
if [ -s "$log/$name-loader.txt" ]; then
  echo "test: these died before they ran (in Wine's loader, or at their start); running them again, one at a time:"
  sed 's/^/  /' "$log/$name-loader.txt"
  python3 - "$log/$name.xml" "$log/$name-loader.txt" <<'PRINTED'
import sys, xml.etree.ElementTree as ElementTree
names = set(open(sys.argv[2]).read().split())
for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.get("name") in names:
        out = "".join(node.text or "" for node in case.iter("system-out")).splitlines()
        print(f"test: {case.get('name')} printed {len(out)} lines the first time, of them the first 20:")
        print("".join(f"  | {line}\n" for line in out[:20]), end="")
PRINTED
  pattern="^($(sed 's/[][\.*^$+?(){}|]/\\&/g' "$log/$name-loader.txt" | paste -sd'|'))\$"
  ctest --preset "$preset" -R "$pattern" -j1 --output-junit "$log/$name-rerun.xml" "${whole[@]}" 2>&1 | tee "$log/$name-rerun.txt"
  python3 "$root/scripts/failed-tests.py" "$log/$name-rerun.xml" loader "$log/$name-gtest.txt" "$log/$name-engine.txt" >"$log/$name-again.txt"
  python3 "$root/scripts/failed-tests.py" "$log/$name-rerun.xml" other "$log/$name-gtest.txt" "$log/$name-engine.txt" >>"$log/$name-again.txt"
  comm -23 <(sort "$log/$name-loader.txt") <(sort "$log/$name-again.txt") >"$log/$name-second-run.txt"
  failed_now=$(( $(wc -l <"$log/$name-other.txt") + $(wc -l <"$log/$name-again.txt") ))
else
  failed_now=$(wc -l <"$log/$name-other.txt")
fi
echo "tests passed, ${failed_now} tests failed out of ${total_first:-0}" >>"$log/$name.txt"
# Passed only when every failure was the loader's and passed the second
# time; a run that failed without naming a failed test stays failed.
if [ "$failed_now" -eq 0 ] && [ -s "$log/$name-loader.txt" ]; then exit 0; fi
exit 1
