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
ctest --preset "$windows" 2>&1 | tee "$log/win32.txt"
win_rc=${PIPESTATUS[0]}
# The names ctest lists under "The following tests FAILED:" (not the ones it
# lists as not run, such as the disabled).
failed_names() {
  awk '/The following tests FAILED:/ { on = 1; next }
       on && /^[[:space:]]*[0-9]+ - / { sub(/^[[:space:]]*[0-9]+ - /, ""); sub(/ \([^(]*\)$/, ""); print; next }
       { on = 0 }' "$1" | sort -u
}
# Wine itself now and then faults while starting a process on a loaded machine
# (a page fault inside its own loader before the test's code runs). Tests that
# failed run once more, alone, and are named, so a real fault still fails
# twice and a flake stays visible in the log.
second_run=""
if [ "$win_rc" -ne 0 ]; then
  echo "test: running the failed Windows tests again, one at a time:"
  failed_names "$log/win32.txt" | sed 's/^/  /'
  total_first=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log/win32.txt" | tail -1)
  failed_names "$log/win32.txt" >"$log/failed-first.txt"
  ctest --preset "$windows" --rerun-failed -j1 2>&1 | tee "$log/win32-rerun.txt"
  win_rc=${PIPESTATUS[0]}
  failed_again=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of.*/\1/p' "$log/win32-rerun.txt" | tail -1)
  echo "tests passed, ${failed_again:-0} tests failed out of ${total_first:-0}" >"$log/win32.txt"
  # A test that failed and then passed is counted as passed, and named.
  failed_names "$log/win32-rerun.txt" >"$log/failed-again.txt"
  comm -23 "$log/failed-first.txt" "$log/failed-again.txt" >"$log/second-run.txt"
  second_run=$(sed ':a;N;$!ba;s/\n/, /g' "$log/second-run.txt")
fi
set -e

# One closing line over both runs.
count() { sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -1; }
read -r nf nt < <(count "$log/native.txt" || echo "0 0")
read -r wf wt < <(count "$log/win32.txt" || echo "0 0")
failed=$(( ${nf:-0} + ${wf:-0} )); total=$(( ${nt:-0} + ${wt:-0} ))
printf '%s' "$build_times"
closing="tests: $(( total - failed )) passed, $failed failed"
if [ -n "$second_run" ]; then
  closing+="; $(wc -l <"$log/second-run.txt") passed only on a second run: $second_run"
fi
echo "$closing"
[ "$native_rc" -eq 0 ] && [ "$win_rc" -eq 0 ]
