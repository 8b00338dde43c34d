#!/usr/bin/env bash
# Builds both presets and runs every test: the portable modules natively under
# the sanitizers, everything for Windows under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cache=${PELMORA_CACHE:-$HOME/.cache/pelmora}
log=$(mktemp -d)

# Each preset's build time goes into the log, and again beside the closing line.
build_times=""
build() {
  local start=$SECONDS
  cmake --build --preset "$1"
  local line="build $1: $(( SECONDS - start )) s"
  echo "$line"
  build_times+="$line"$'\n'
}

# Every preset builds with warnings as errors here.
cmake --preset native -DPELMORA_WERROR=ON >/dev/null
build native
set +e
ctest --preset native 2>&1 | tee "$log/native.txt"
native_rc=${PIPESTATUS[0]}
set -e

cmake --preset win32 -DPELMORA_WERROR=ON -DPELMORA_LIBJPEG_DIR="$cache/libjpeg-i686" >/dev/null
build win32
# The program is i686; where the machine cannot run 32-bit code (some virtual
# machines lack the 32-bit mode), the same sources are built for x86_64 and
# the Windows tests run under 64-bit Wine instead.
windows=$(bash "$root/scripts/windows-arch.sh")
if [ "$windows" = win64 ]; then
  echo "test: this machine cannot run 32-bit code; the Windows tests run as a 64-bit build"
  cmake --preset win64 -DPELMORA_WERROR=ON >/dev/null
  build win64
fi
# The print server goes first: Wine lists the printers when a process starts.
source "$root/scripts/print-queue.sh" "$root/build/$windows"
source "$root/scripts/wine-env.sh" "$root/build/$windows"
trap 'pelmora_wine_stop; pelmora_print_queue_stop' EXIT
# The program traces to debug.txt at the root of its current drive (Wine's
# z:, the machine's root), which every run on the machine shares; past 5 MB
# the program asks at start whether to erase it, which the program tests do
# not expect. Each run starts it afresh.
_pl_root=$(readlink -f "$WINEPREFIX/dosdevices/z:" 2>/dev/null || echo /)
rm -f "${_pl_root%/}/debug.txt" 2>/dev/null || true
set +e
ctest --preset "$windows" --output-junit "$log/win.xml" 2>&1 | tee "$log/win32.txt"
win_rc=${PIPESTATUS[0]}
# Wine itself now and then faults while starting a process on a loaded machine
# (a page fault inside its own loader before the test's code runs). Only tests
# that died that way run once more, alone, and are named in the closing line;
# any other failure fails the run at once, as does a second loader fault.
second_run=""
if [ "$win_rc" -ne 0 ]; then
  python3 "$root/scripts/failed-tests.py" "$log/win.xml" loader >"$log/loader.txt" || : >"$log/loader.txt"
  python3 "$root/scripts/failed-tests.py" "$log/win.xml" other >"$log/other.txt" || echo "(no report)" >"$log/other.txt"
  total_first=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log/win32.txt" | tail -1)
  if [ -s "$log/loader.txt" ]; then
    echo "test: these died in Wine's loader before they ran; running them again, one at a time:"
    sed 's/^/  /' "$log/loader.txt"
    pattern="^($(sed 's/[][\.*^$+?(){}|]/\\&/g' "$log/loader.txt" | paste -sd'|'))\$"
    ctest --preset "$windows" -R "$pattern" -j1 --output-junit "$log/win-rerun.xml" 2>&1 | tee "$log/win32-rerun.txt"
    python3 "$root/scripts/failed-tests.py" "$log/win-rerun.xml" loader >"$log/again.txt"
    python3 "$root/scripts/failed-tests.py" "$log/win-rerun.xml" other >>"$log/again.txt"
    comm -23 <(sort "$log/loader.txt") <(sort "$log/again.txt") >"$log/second-run.txt"
    second_run=$(paste -sd',' "$log/second-run.txt" | sed 's/,/, /g')
    failed_now=$(( $(wc -l <"$log/other.txt") + $(wc -l <"$log/again.txt") ))
  else
    failed_now=$(wc -l <"$log/other.txt")
  fi
  echo "tests passed, ${failed_now} tests failed out of ${total_first:-0}" >"$log/win32.txt"
  # Passed only when every failure was the loader's and passed the second
  # time; a run that failed without naming a failed test stays failed.
  if [ "$failed_now" -eq 0 ] && [ -s "$log/loader.txt" ]; then win_rc=0; fi
fi
# Where the Windows tests ran the x86_64 build, the tests that only read the
# built files run for the i686 build as well: it is the program users run.
files_rc=0
if [ "$windows" = win64 ]; then
  ctest --preset win32 -L built-files 2>&1 | tee "$log/files.txt"
  files_rc=${PIPESTATUS[0]}
fi
set -e

# One closing line over both runs.
count() { sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -1; }
read -r nf nt < <(count "$log/native.txt" || echo "0 0")
read -r wf wt < <(count "$log/win32.txt" || echo "0 0")
read -r ff ft < <(count "$log/files.txt" 2>/dev/null || echo "0 0")
failed=$(( ${nf:-0} + ${wf:-0} + ${ff:-0} )); total=$(( ${nt:-0} + ${wt:-0} + ${ft:-0} ))
printf '%s' "$build_times"
closing="tests: $(( total - failed )) passed, $failed failed"
if [ -n "$second_run" ]; then
  closing+="; $(wc -l <"$log/second-run.txt") retried after Wine's loader fault, passed on a second run: $second_run"
fi
echo "$closing"
[ "$native_rc" -eq 0 ] && [ "$win_rc" -eq 0 ] && [ "$files_rc" -eq 0 ]
