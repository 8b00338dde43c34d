#!/usr/bin/env bash
# Runs a Windows program under Wine with COM<n> of the Wine prefix wired to a
# pseudo-terminal whose other end is the fake modem.
# COM<n+1> is wired to a file that refuses to open for writing, which is what
# a port that another program holds looks like (access denied).
# Usage: with_fake_modem.sh <n> <program.exe> [arguments...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
com=$1
shift
: "${WINEPREFIX:?run under the Wine test environment}"
work=$(mktemp -d)
line="$work/line"
busy=$((com + 1))

# What the modem was told, for tests that check a call was placed and dropped.
export FAKE_MODEM_LOG="$work/modem.log"
: >"$FAKE_MODEM_LOG"
socat PTY,link="$line",raw,echo=0 SYSTEM:"exec bash '$here/fake_modem.sh'" &
socat_pid=$!
cleanup() {
  kill "$socat_pid" 2>/dev/null
  wait "$socat_pid" 2>/dev/null
  wine reg delete 'HKLM\Software\Wine\Ports' /v "COM$com" /f >/dev/null 2>&1
  rm -f "$WINEPREFIX/dosdevices/com$com" "$WINEPREFIX/dosdevices/com$busy"
  rm -rf "$work"
}
trap cleanup EXIT

# socat makes the pseudo-terminal once it runs, which a busy machine delays:
# the wait lasts while socat runs, up to half a minute (scaled as the tests'
# deadlines are, by PELMORA_TIME_SCALE).
scale=${PELMORA_TIME_SCALE:-1}
[[ $scale =~ ^[1-9][0-9]?$ ]] || scale=1
for _ in $(seq $((600 * scale))); do
  [ -e "$line" ] && break
  kill -0 "$socat_pid" 2>/dev/null || break
  sleep 0.05
done
[ -e "$line" ] || { echo "socat made no pseudo-terminal" >&2; exit 1; }

# The registry mapping survives a Wine restart; the link serves the running one.
wine reg add 'HKLM\Software\Wine\Ports' /v "COM$com" /d "$line" /f >/dev/null 2>&1
ln -sfn "$line" "$WINEPREFIX/dosdevices/com$com"
ln -sfn /sys/kernel/uevent_seqnum "$WINEPREFIX/dosdevices/com$busy"

# Our own telephony library, beside the program, in place of the system's.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}tapi32=n"
COMMKIT_TEST_COM=$com COMMKIT_TEST_MODEM_LOG="Z:$FAKE_MODEM_LOG" wine "$@"
