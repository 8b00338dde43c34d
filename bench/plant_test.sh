#!/usr/bin/env bash
# Shows that a benchmark's checks judge its result: run as it is, it must exit
# 0 without a "CHECK FAILED" line; run with PELMORA_BENCH_PLANT=1, which makes
# it spoil its own result before the check (bench/bench_check.h), it must
# exit non-zero with one. A Windows program (.exe) runs under Wine, whose
# environment the Windows suite has set up (scripts/wine-env.sh).
# Usage: bench/plant_test.sh <seconds> <program> [arguments...]
set -u
limit=$1
shift
program=$1
case "$program" in *.exe) set -- wine "$@" ;; esac
out=$(mktemp)
trap 'rm -f "$out"' EXIT

run() {
  timeout -k 10 "$limit" env "$@" >"$out" 2>&1
}

run PELMORA_BENCH_PLANT=0 "$@"
status=$?
if [ "$status" -ne 0 ] || grep -q "CHECK FAILED" "$out"; then
  cat "$out"
  echo "plant_test: $(basename "$program") failed as it is (status $status)"
  exit 1
fi
run PELMORA_BENCH_PLANT=1 "$@"
status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || ! grep -q "CHECK FAILED" "$out"; then
  cat "$out"
  echo "plant_test: $(basename "$program") with its result spoilt gave status $status and" \
    "$(grep -c "CHECK FAILED" "$out") failed check(s); it must fail a check"
  exit 1
fi
grep "CHECK FAILED" "$out"
echo "plant_test: $(basename "$program") passes as it is and fails its check when its result is spoilt"
