#!/usr/bin/env bash
# The connection toolbox's dialogs on a demo session INI, as its client shows
# them (run.sh --toolbox runs this after building): the engine stand-in
# (enginetest) opens the settings dialog of connection A, then connects with
# the status window against the stand-in host; A fails, its alternate B asks
# for the password (secret) and logs on. With a display the user answers the
# dialogs; without one each stays up a few seconds and screenshots go to
# build/screenshot-toolbox-settings.png, -status.png and -password.png.
#   toolbox-demo.sh <build directory>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
had_display=${DISPLAY:-}
source "$root/scripts/wine-env.sh" "$build"
trap pelmora_wine_stop EXIT

run="$build/toolbox-demo"
rm -rf "$run"
mkdir -p "$run"
scripts="$root/standins/enginetest/scripts"
cp "$scripts/connect.host" "$scripts/logon.scr" "$run/"
hold=4
[ -n "$had_display" ] && hold=0
sed "s/^conn-hold .*/conn-hold $hold/" "$scripts/toolbox.script" > "$run/toolbox.script"
cd "$run"
engine="$build/standins/enginetest/enginetest.exe"
if [ -n "$had_display" ]; then
  wine "$engine" toolbox.script
  exit
fi

# Waits for a top-level window of that title, then for it to be drawn.
await() {
  for _ in $(seq 1 150); do
    xwininfo -root -tree 2>/dev/null | grep -q "\"$1\"" && { sleep 1; return 0; }
    sleep 0.2
  done
  echo "toolbox: no window \"$1\"" >&2
  return 1
}
wine "$engine" toolbox.script > engine.log 2>&1 &
pid=$!
await "Connection" && import -window root "$root/build/screenshot-toolbox-settings.png" &&
  echo "toolbox: the settings dialog in build/screenshot-toolbox-settings.png"
# The settings dialog closes after the hold; the status window follows.
sleep $((hold + 2))
import -window root "$root/build/screenshot-toolbox-status.png" &&
  echo "toolbox: the status window in build/screenshot-toolbox-status.png"
await "Required Connection Information" && import -window root "$root/build/screenshot-toolbox-password.png" &&
  echo "toolbox: the status window and the password prompt in build/screenshot-toolbox-password.png"
wait "$pid" || true
tail -n 1 engine.log
