#!/usr/bin/env bash
# Checks scripts/print-queue.sh as the run and test scripts source it (under
# set -e): it waits until its print server answers, and a step that fails
# says what failed and leaves printing off without ending the caller.
# lpstat and lpadmin are stand-ins on PATH: lpstat says the server is not
# running for its first calls (as the real one does, with exit status 0,
# while the server starts); lpadmin records when it ran and fails on request.
# Usage: bash scripts/tests/print-queue-test.sh (needs the print server of
# scripts/setup.sh; without it the test is skipped).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! [ -x /usr/sbin/cupsd ] || ! [ -x /usr/lib/cups/backend/cups-pdf ] || ! [ -w /etc/cups ]; then
  echo "print-queue-test: no print server here; skipped"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build"
real_lpstat=$(command -v lpstat)
cat >"$work/bin/lpstat" <<STUB
#!/usr/bin/env bash
n=\$(cat "$work/lpstat.calls" 2>/dev/null || echo 0)
echo \$((n + 1)) >"$work/lpstat.calls"
if [ "\$n" -lt 5 ]; then echo "scheduler is not running"; exit 0; fi
exec "$real_lpstat" "\$@"
STUB
cat >"$work/bin/lpadmin" <<STUB
#!/usr/bin/env bash
echo "lpadmin after \$(cat "$work/lpstat.calls" 2>/dev/null || echo 0) lpstat calls" >>"$work/lpadmin.log"
if [ -f "$work/lpadmin.fails" ]; then echo "lpadmin: Unable to connect to server"; exit 1; fi
exit 0
STUB
chmod +x "$work/bin/lpstat" "$work/bin/lpadmin"

failures=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

# 1. The server starts slowly: no lpadmin before it answers.
out=$(PATH="$work/bin:$PATH" bash -c "set -euo pipefail; source '$root/scripts/print-queue.sh' '$work/build';
  echo \"printed=\${PELMORA_PRINTED:-}\"; pelmora_print_queue_stop; echo after" 2>&1)
check "the caller goes on" '[[ "$out" == *after* ]]'
check "lpadmin waits for the server" '! grep -q "after [0-5] lpstat" "$work/lpadmin.log"'
check "printing is on" '[[ "$out" == *"printed=$work/build/cups/printed"* ]]'

# 2. lpadmin fails: the failure is named and the caller goes on.
rm -f "$work/lpstat.calls" "$work/lpadmin.log"
touch "$work/lpadmin.fails"
out=$(PATH="$work/bin:$PATH" bash -c "set -euo pipefail; source '$root/scripts/print-queue.sh' '$work/build';
  echo \"printed=\${PELMORA_PRINTED:-}\"; echo after" 2>&1)
check "the caller goes on after a failed lpadmin" '[[ "$out" == *after* ]]'
check "the failure says what failed" '[[ "$out" == *"lpadmin could not add the queue"*"Unable to connect to server"* ]]'
check "printing is off" '[[ "$out" != *"printed=$work"* ]]'
check "the server was stopped" '! [ -f "$work/build/cups/cupsd.pid" ]'
exit $((failures > 0))
