#!/usr/bin/env bash
# Checks scripts/xvfb-display.sh as build trees running at once use it: each
# gets an X server of its own, a tree never takes up a record of a display
# whose server is gone, and a tree's stop ends only the server it started.
# Usage: bash scripts/tests/xvfb-display-test.sh (needs Xvfb; skipped without).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v Xvfb >/dev/null; then
  echo "xvfb-display-test: no Xvfb here; skipped"
  exit 0
fi
source "$root/scripts/xvfb-display.sh"
unset DISPLAY
work=$(mktemp -d)
keeper=""
cleanup() {
  for tree in "$work"/t*; do [ -d "$tree" ] && pelmora_display_release "$tree"; done
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
record_display() { cut -d' ' -f1 "$work/$1/wine-display" 2>/dev/null; }
record_pid() { cut -d' ' -f2 "$work/$1/wine-display" 2>/dev/null; }
serves() { pelmora_display_owned "$(record_display "$1" | tr -d :)" "$(record_pid "$1")"; }

# 1. Four trees set up at the same moment: four displays, each served by the
#    tree's own server.
mkdir -p "$work"/t1 "$work"/t2 "$work"/t3 "$work"/t4
for tree in t1 t2 t3 t4; do
  (pelmora_display_claim "$work/$tree" && echo "$DISPLAY" >"$work/$tree/display") &
done
wait
check "each tree's DISPLAY is its record's" \
  '[ "$(cat "$work"/t{1,2,3,4}/display 2>/dev/null | paste -sd" ")" = "$(for t in t1 t2 t3 t4; do record_display $t; done | paste -sd" ")" ]'
check "four trees, four displays" '[ "$(for t in t1 t2 t3 t4; do record_display $t; done | sort -u | wc -l)" = 4 ]'
check "each display served by its tree's server" 'serves t1 && serves t2 && serves t3 && serves t4'

# 2. A tree sets up again while its server runs: the same display.
before=$(cat "$work/t1/wine-display")
( pelmora_display_claim "$work/t1" && echo "$DISPLAY" >"$work/t1/again" )
check "a running server is reused" '[ "$(cat "$work/t1/wine-display")" = "$before" ] && [ "$(cat "$work/t1/again")" = "$(record_display t1)" ]'

# 3. A record left by a server that is gone, whose display another tree's
#    server now serves: neither reused nor stopped.
mkdir -p "$work/t5"
sh -c 'exit 0' &
gone=$!
wait "$gone"
echo "$(record_display t2) $gone" >"$work/t5/wine-display"
( pelmora_display_claim "$work/t5" )
check "a stale record's display is not taken up" '[ "$(record_display t5)" != "$(record_display t2)" ] && serves t5'
echo "$(record_display t2) $gone" >"$work/t6-record"
mkdir -p "$work/t6" && mv "$work/t6-record" "$work/t6/wine-display"
pelmora_display_release "$work/t6"
check "a stale record's release leaves the other tree's server" 'serves t2'

# 4. A record naming a live process that is not that display's server.
sleep 300 &
keeper=$!
mkdir -p "$work/t7"
echo "$(record_display t3) $keeper" >"$work/t7/wine-display"
pelmora_display_release "$work/t7"
check "a release ends no process but its own server" 'kill -0 "$keeper" 2>/dev/null && serves t3'

# 5. A tree's stop ends its own server only.
pid1=$(record_pid t1)
pelmora_display_release "$work/t1"
for _ in $(seq 50); do kill -0 "$pid1" 2>/dev/null || break; sleep 0.1; done
check "the stopped tree's server ended" '! kill -0 "$pid1" 2>/dev/null && [ ! -f "$work/t1/wine-display" ]'
check "the other trees' servers run on" 'serves t2 && serves t3 && serves t4'

# 6. A caller that stops at its first failing command (the demo script's
#    "set -e") gets a display too: display numbers without a lock file are
#    the free ones, not failures. A shell of its own: "set -e" does not
#    hold inside a condition.
mkdir -p "$work/t7"
check "a caller under set -e gets a display" \
  'bash -ec '"'"'source "$1/scripts/xvfb-display.sh"; pelmora_display_claim "$2"; [ -n "$DISPLAY" ]'"'"' - "$root" "$work/t7"'

if [ "$failures" -gt 0 ]; then
  echo "xvfb-display-test: $failures failed"
  exit 1
fi
echo "xvfb-display-test: all passed"
