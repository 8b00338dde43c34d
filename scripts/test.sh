#!/usr/bin/env bash
# Builds both presets and runs every test: the portable modules natively under
# the sanitizers, everything for Windows under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
# The helper check must still see each kind of copy it looks for, and the
# window procedure check each long handler and long case.
python3 "$root/scripts/tests/check-helpers-test.py"
python3 "$root/scripts/tests/check-wndprocs-test.py"
# A crashed test program must never count as passed.
python3 "$root/scripts/tests/failed-tests-test.py"
# Every case the i686 stage names must still exist, or it silently runs less.
python3 "$root/scripts/tests/check-stage-cases-test.py"
python3 "$root/scripts/check-stage-cases.py"
# Build trees tested at once must never share or stop each other's X server.
bash "$root/scripts/tests/xvfb-display-test.sh"
cache=${PELMORA_CACHE:-$HOME/.cache/pelmora}
log=$(mktemp -d)
# A test that needs an outside tool the machine lacks skips and writes the
# tool down here (tests/support/tool_skip.h); the closing line counts them.
# Under CI (.ci/run sets PELMORA_CI) setup.sh has installed every tool, so
# such a test fails instead.
export PELMORA_SKIP_LOG="$log/skips.txt"
: >"$PELMORA_SKIP_LOG"
if [ -n "${PELMORA_CI:-}" ]; then
  export PELMORA_TOOLS_REQUIRED=1
else
  unset PELMORA_TOOLS_REQUIRED
fi
# How many times slower the i686 programs run under the emulator.
emu32_time_scale=6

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

# The program is i686; where the machine cannot run 32-bit code (some virtual
# machines lack the 32-bit mode), the same sources are built for x86_64 and
# the Windows tests run under 64-bit Wine, and a stage of them runs the i686
# build under the user-mode emulator, several times slower.
windows=$(bash "$root/scripts/windows-arch.sh")
time_scale=1
if [ "$windows" = win64 ]; then time_scale=$emu32_time_scale; fi
cmake --preset win32 -DPELMORA_WERROR=ON -DPELMORA_LIBJPEG_DIR="$cache/libjpeg-i686" \
  -DPELMORA_TEST_TIME_SCALE="$time_scale" >/dev/null
build win32
if [ "$windows" = win64 ]; then
  echo "test: this machine cannot run 32-bit code; the Windows tests run as a 64-bit build"
  cmake --preset win64 -DPELMORA_WERROR=ON >/dev/null
  build win64
fi
# The print server goes first: Wine lists the printers when a process starts.
source "$root/scripts/print-queue.sh" "$root/build/$windows"
trap 'pelmora_print_queue_stop' EXIT
if [ -n "${PELMORA_CI:-}" ] && [ -z "${PELMORA_PRINTED:-}" ]; then
  echo "test: CI needs the print queue, which did not start (scripts/print-queue.sh: cupsd, cups-pdf, a writable /etc/cups)" >&2
  exit 1
fi
set +e
bash "$root/scripts/windows-suite.sh" "$windows" "$log" win
win_rc=$?
pelmora_print_queue_stop
# Where the Windows tests ran the x86_64 build, the tests that only read the
# built files run for the i686 build as well: it is the program users run.
files_rc=0
stage_rc=0
if [ "$windows" = win64 ]; then
  ctest --preset win32 -L built-files 2>&1 | tee "$log/files.txt"
  files_rc=${PIPESTATUS[0]}
  # And the i686 program itself runs a stage of the tests (tests/i686-stage.txt)
  # under the user-mode emulator with 32-bit Wine (scripts/emu32.sh), in
  # several slots side by side (scripts/i686-stage.sh).
  stage_start=$SECONDS
  # Each slot prints to a server of its own: the slots run side by side, and
  # a test takes the first new PDF in its queue's directory as its own.
  stage_servers=()
  for slot in $(seq "${PELMORA_STAGE_SLOTS:-3}"); do
    mkdir -p "$root/build/win32/stage-slot-$slot"
    source "$root/scripts/print-queue.sh" "$root/build/win32/stage-slot-$slot"
    export "PELMORA_SLOT${slot}_CUPS_SERVER=${CUPS_SERVER:-}" "PELMORA_SLOT${slot}_PRINTED=${PELMORA_PRINTED:-}"
    stage_servers+=("$_pq_root/cupsd.pid")
  done
  trap 'for pid in "${stage_servers[@]}"; do [ -f "$pid" ] && kill "$(cat "$pid")" 2>/dev/null; done' EXIT
  PELMORA_TIME_SCALE=$emu32_time_scale bash "$root/scripts/emu32.sh" bash "$root/scripts/i686-stage.sh" "$log"
  stage_rc=$?
  for pid in "${stage_servers[@]}"; do [ -f "$pid" ] && kill "$(cat "$pid")" 2>/dev/null; rm -f "$pid"; done
  stage_seconds=$(( SECONDS - stage_start ))
  echo "i686 stage under the emulator: $stage_seconds s"
fi
set -e

# One closing line over every run.
count() { sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -1; }
read -r nf nt < <(count "$log/native.txt" || echo "0 0")
read -r wf wt < <(count "$log/win.txt" || echo "0 0")
read -r ff ft < <(count "$log/files.txt" 2>/dev/null || echo "0 0")
read -r sf st < <(count "$log/i686.txt" 2>/dev/null || echo "0 0")
failed=$(( ${nf:-0} + ${wf:-0} + ${ff:-0} + ${sf:-0} )); total=$(( ${nt:-0} + ${wt:-0} + ${ft:-0} + ${st:-0} ))
printf '%s' "$build_times"
closing="tests: $(( total - failed )) passed, $failed failed"
if [ "$windows" = win64 ]; then
  closing+="; of them the i686 stage under the emulator: $(( ${st:-0} - ${sf:-0} )) passed, ${sf:-0} failed, in ${stage_seconds} s"
fi
# Either list may be missing (no i686 stage where the machine runs 32-bit
# code itself): a missing one is an empty one, not a failed run.
second_run=$( { cat "$log/win-second-run.txt" 2>/dev/null || true; sed 's/$/ (i686)/' "$log/i686-second-run.txt" 2>/dev/null || true; } |
  paste -sd',' | sed 's/,/, /g')
if [ -n "$second_run" ]; then
  closing+="; retried after Wine's loader fault, passed on a second run: $second_run"
fi
# Tests left out for a tool the machine lacks, by tool.
if [ -s "$PELMORA_SKIP_LOG" ]; then
  if [ -n "${PELMORA_CI:-}" ]; then what="failed"; else what="skipped"; fi
  closing+="; $(wc -l <"$PELMORA_SKIP_LOG") tests $what for a missing tool: $(cut -f1 "$PELMORA_SKIP_LOG" | sort | uniq -c |
    awk '{n=$1; $1=""; sub(/^ /, ""); printf "%s%s (%d)", (NR > 1 ? ", " : ""), $0, n}')"
fi
echo "$closing"
[ "$native_rc" -eq 0 ] && [ "$win_rc" -eq 0 ] && [ "$files_rc" -eq 0 ] && [ "$stage_rc" -eq 0 ]
