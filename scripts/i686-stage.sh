#!/usr/bin/env bash
# Runs the i686 stage (tests/i686-stage.txt) of the win32 build tree, under
# the user-mode emulator: run it through scripts/emu32.sh. The stage's lines,
# longest first, are dealt to several slots back and forth (1 2 3 3 2 1 ...),
# which keeps the slots' times close; the slots run side by side, each with a Wine
# prefix, server and display of its own (PELMORA_WINE_SLOT), since a test
# that drives the whole program has its display to itself and the emulated
# programs are slow. Writes <log-dir>/i686.txt, whose last line counts every
# slot's tests as ctest does, and <log-dir>/i686-second-run.txt.
# Usage: bash scripts/i686-stage.sh <log-dir>
# PELMORA_STAGE_SLOTS (3) slots; PELMORA_STAGE_JOBS (3) tests at once in each.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
log=$1
slots=${PELMORA_STAGE_SLOTS:-3}
jobs=${PELMORA_STAGE_JOBS:-3}

mapfile -t names < <(grep -v '^#' "$root/tests/i686-stage.txt" | awk 'NF {print $1}')
pids=()
for slot in $(seq "$slots"); do
  mine=()
  for i in "${!names[@]}"; do
    turn=$(( i % (2 * slots) ))
    if [ "$turn" -ge "$slots" ]; then turn=$(( 2 * slots - 1 - turn )); fi
    if [ $(( turn + 1 )) -eq "$slot" ]; then mine+=("${names[$i]}"); fi
  done
  [ ${#mine[@]} -gt 0 ] || continue
  pattern="^($(printf '%s\n' "${mine[@]}" | paste -sd'|'))\$"
  # A slot's own print server where the caller started one (scripts/test.sh).
  server_var=PELMORA_SLOT${slot}_CUPS_SERVER printed_var=PELMORA_SLOT${slot}_PRINTED
  slot_server=${CUPS_SERVER:-} slot_printed=${PELMORA_PRINTED:-}
  if [ -n "${!server_var+set}" ]; then slot_server=${!server_var} slot_printed=${!printed_var:-}; fi
  CUPS_SERVER=$slot_server PELMORA_PRINTED=$slot_printed PELMORA_WINE_SLOT=$slot bash "$root/scripts/windows-suite.sh" win32 "$log" "i686-$slot" -j"$jobs" -R "$pattern" \
    >"$log/i686-$slot.out" 2>&1 &
  pids+=("$!")
  # Each slot's first Wine start is the heaviest; they go a little apart.
  sleep 5
done
rc=0
for pid in "${pids[@]}"; do wait "$pid" || rc=1; done

# One report over the slots, closing with their sum.
failed=0 total=0
: >"$log/i686.txt" && : >"$log/i686-second-run.txt"
for slot in $(seq "$slots"); do
  [ -f "$log/i686-$slot.out" ] || continue
  { echo "== slot $slot"; cat "$log/i686-$slot.out"; } >>"$log/i686.txt"
  cat "$log/i686-$slot-second-run.txt" >>"$log/i686-second-run.txt" 2>/dev/null
  read -r f t < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$log/i686-$slot.txt" |
    tail -1) || { f=1 t=0; }
  # A slot whose report lacks the count failed without naming a test.
  failed=$(( failed + ${f:-1} )) total=$(( total + ${t:-0} ))
done
cat "$log/i686.txt"
echo "tests passed, $failed tests failed out of $total" | tee -a "$log/i686.txt"
[ "$failed" -eq 0 ] || rc=1
exit "$rc"
